// outputstage: what a sound card puts between the chip and its jack: the coupling high-pass and the level.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "oplchip.h"

namespace plat {

// The chip's output as a card's output stage delivers it: a one-pole DC-blocking high-pass (the
// coupling capacitor; the one-sided waveforms carry a large offset otherwise), then the core's
// level, rounded back to 16 bits. The engine sends every sample through it before any sink.
class OutputStage {
 public:
  static constexpr double kCornerHz = 5.0;
  static constexpr int kChannels = OplChip::kChannels;

  OutputStage(OplCore core, int rate);

  // Filters `frames` interleaved frames in place.
  void process(int16_t* samples, std::size_t frames);

  // The level that brings each core to about the same loudness, in dB.
  static double gain_db(OplCore core);
  // Samples that arrived at the 16-bit limits: clipped inside the emulator.
  uint64_t clipped_in_chip() const { return clipped_in_chip_; }
  // Samples this stage had to hold at the limits.
  uint64_t clipped_here() const { return clipped_here_; }

 private:
  double pole_;  // the high-pass's feedback: exp(-2 pi corner / rate)
  double gain_;
  std::array<double, kChannels> last_in_{};
  std::array<double, kChannels> last_out_{};
  uint64_t clipped_in_chip_ = 0;
  uint64_t clipped_here_ = 0;
};

}  // namespace plat
