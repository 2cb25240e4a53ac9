// measure: what the audio check reports of a run's 16-bit audio; the loudness comes from libebur128.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace audiocheck {

// Octave bands by their nominal centres, 31.5 Hz to 16 kHz; each spans centre / sqrt 2 to centre * sqrt 2.
constexpr std::array<double, 10> kBandCentres{31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};

struct Report {
  double seconds = 0.0;
  double integrated_lufs = 0.0;                       // EBU R128 integrated loudness (LUFS)
  double true_peak_dbtp = 0.0;                        // the highest true peak of the channels (dBTP)
  double dc = 0.0;                                    // the mean sample of the channel furthest from 0, in full scale
  uint64_t at_limits = 0;                             // samples at -32768 or 32767
  double last_sample_dbfs = 0.0;                      // the larger magnitude of the last frame
  double last_50ms_dbfs = 0.0;                        // the peak of the last 50 ms
  std::array<double, kBandCentres.size()> band_db{};  // each band's share of the energy, in dB
};

// Measures interleaved 16-bit frames of `channels` channels at `rate`; false with the reason.
bool measure(const std::vector<int16_t>& samples, int rate, int channels, Report& out, std::string& error);

// Full scale in dB; -inf for 0 shown as a large negative number.
double dbfs(double magnitude);

}  // namespace audiocheck
