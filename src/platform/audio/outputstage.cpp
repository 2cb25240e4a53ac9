// outputstage: the DC-blocking high-pass and the per-core level between the emulator and the sinks.
#include "outputstage.h"

#include <cmath>
#include <limits>

namespace plat {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHighest = std::numeric_limits<int16_t>::max();
constexpr double kLowest = std::numeric_limits<int16_t>::min();

}  // namespace

OutputStage::OutputStage(OplCore core, int rate)
    : pole_(std::exp(-2.0 * kPi * kCornerHz / rate)), gain_(std::pow(10.0, gain_db(core) / 20.0)) {}

double OutputStage::gain_db(OplCore core) {
  // Measured on the built-in song's whole run (tools/audiocheck): each core lands near -16 LUFS.
  // MAME's and Ken's cores mix about 6 dB hotter than the other two and are brought down.
  switch (core) {
    case OplCore::woody:
      return 4.0;
    case OplCore::mame:
      return -2.0;
    case OplCore::ken:
      return -1.5;
    case OplCore::nuked:
      break;
  }
  return 4.5;
}

void OutputStage::process(int16_t* samples, std::size_t frames) {
  for (std::size_t i = 0; i < frames * kChannels; ++i) {
    const std::size_t c = i % kChannels;
    const double in = samples[i];
    if (in >= kHighest || in <= kLowest) ++clipped_in_chip_;
    // y[n] = x[n] - x[n-1] + p * y[n-1]: a zero at DC, a pole just inside it.
    const double out = in - last_in_[c] + pole_ * last_out_[c];
    last_in_[c] = in;
    last_out_[c] = out;
    const double level = std::nearbyint(out * gain_);
    if (level > kHighest || level < kLowest) ++clipped_here_;
    samples[i] = static_cast<int16_t>(std::fmin(std::fmax(level, kLowest), kHighest));
  }
}

}  // namespace plat
