// oplchip: one emulated OPL2 chip from AdPlug's cores, producing 16-bit stereo samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "opl2.h"

class Copl;

namespace plat {

// The chip as an OPL2 sees its registers. Waveform selection follows register 0x01 bit 5 on every
// core: while it is clear the operators play sines, whatever the waveform registers were sent.
// Not thread-safe; Ken's core keeps its state in globals, so only one Ken chip may exist at a time.
class OplChip {
 public:
  static constexpr int kChannels = 2;  // interleaved left, right

  OplChip(OplCore core, int rate);
  ~OplChip();
  OplChip(const OplChip&) = delete;
  OplChip& operator=(const OplChip&) = delete;

  // A freshly reset chip: every register 0, waveform selection off.
  void reset();
  void write(uint8_t reg, uint8_t val);
  // The next `frames` stereo frames.
  void generate(int16_t* out, std::size_t frames);
  OplCore core() const { return core_; }
  int rate() const { return rate_; }

 private:
  OplCore core_;
  int rate_;
  std::unique_ptr<Copl> chip_;
  bool waveform_select_ = false;
};

}  // namespace plat
