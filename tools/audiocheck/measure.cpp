// measure: loudness and true peak by libebur128, the octave bands by FFmpeg's real FFT, and the rest.
#include "measure.h"

#include <ebur128.h>
extern "C" {
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <memory>

namespace audiocheck {

namespace {

// Takes a buffer of interleaved 16-bit samples and works out the figures of a Report. measure()
// turns away input without one whole frame, clears the report, then lets loudness() and bands()
// write their fields, and works out the rest from the samples itself. If either helper fails, its
// reason stays in error and the report is left partly filled. Trailing samples short of a whole
// frame are left out of the frame count. Both channels and rate must be positive, as they are used
// as divisors unchecked.
constexpr double kFullScale = 32768.0;
constexpr int kFftSize = 16384;  // 2.7 Hz a bin at 44.1 kHz: four bins even in the lowest band
constexpr double kPi = 3.14159265358979323846;

struct StateFree {
  void operator()(ebur128_state* s) const { ebur128_destroy(&s); }
};

bool loudness(const std::vector<int16_t>& samples, int rate, int channels, Report& out, std::string& error) {
  // Both mode flags are needed: the global loudness and the true peak below each fail if the state
  // was made without theirs.
  std::unique_ptr<ebur128_state, StateFree> st(ebur128_init(
      static_cast<unsigned>(channels), static_cast<unsigned long>(rate), EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK));
  if (st == nullptr) {
    error = "libebur128 cannot measure this format";
    return false;
  }
  const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
  if (ebur128_add_frames_short(st.get(), samples.data(), frames) != EBUR128_SUCCESS ||
      ebur128_loudness_global(st.get(), &out.integrated_lufs) != EBUR128_SUCCESS) {
    error = "libebur128 failed to measure the loudness";
    return false;
  }
  double peak = 0.0;
  for (int c = 0; c < channels; ++c) {
    double p = 0.0;
    if (ebur128_true_peak(st.get(), static_cast<unsigned>(c), &p) != EBUR128_SUCCESS) {
      error = "libebur128 failed to measure the true peak";
      return false;
    }
    peak = std::max(peak, p);
  }
  // The library gives the peak as a ratio to full scale, while dbfs() expects sample units: 0.5
  // becomes 16384, or -6.02 dB. Peaks between samples can exceed 1.0 and come out positive.
  out.true_peak_dbtp = dbfs(peak * kFullScale);
  return true;
}

struct TxFree {
  void operator()(AVTXContext* c) const { av_tx_uninit(&c); }
};

// Welch's method on the channels' mean: Hann-windowed frames, half overlapping, power summed per band.
bool bands(const std::vector<int16_t>& samples, int rate, int channels, Report& out, std::string& error) {
  AVTXContext* raw = nullptr;
  av_tx_fn fft = nullptr;
  const float scale = 1.0f;
  // The unaligned flag is there because std::vector promises no SIMD alignment.
  if (av_tx_init(&raw, &fft, AV_TX_FLOAT_RDFT, 0, kFftSize, &scale, AV_TX_UNALIGNED) < 0) {
    error = "FFmpeg cannot make a real FFT";
    return false;
  }
  std::unique_ptr<AVTXContext, TxFree> tx(raw);
  std::vector<float> in(kFftSize + 2);
  std::vector<std::complex<float>> spectrum(kFftSize / 2 + 1);
  std::vector<double> power(kFftSize / 2 + 1, 0.0);
  const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
  // Frames beyond the last full window are dropped: 40000 frames give windows at 0, 8192 and
  // 16384. Under 16384 frames there is no window, so each band ends at -99.
  for (std::size_t start = 0; start + kFftSize <= frames; start += kFftSize / 2) {
    for (int i = 0; i < kFftSize; ++i) {
      double sum = 0.0;
      for (int c = 0; c < channels; ++c) sum += samples[(start + static_cast<std::size_t>(i)) * channels + c];
      // Dividing by the size, not size - 1, makes half-overlapping windows add up to exactly 1.
      const double hann = 0.5 - 0.5 * std::cos(2.0 * kPi * i / kFftSize);
      in[static_cast<std::size_t>(i)] = static_cast<float>(hann * sum / channels / kFullScale);
    }
    fft(tx.get(), spectrum.data(), in.data(), sizeof(std::complex<float>));
    for (std::size_t k = 0; k < power.size(); ++k) power[k] += std::norm(spectrum[k]);
  }
  std::array<double, kBandCentres.size()> energy{};
  double total = 0.0;
  for (std::size_t b = 0; b < kBandCentres.size(); ++b) {
    const double low = kBandCentres[b] / std::sqrt(2.0);
    const double high = kBandCentres[b] * std::sqrt(2.0);
    for (std::size_t k = 1; k < power.size(); ++k) {
      const double f = static_cast<double>(k) * rate / kFftSize;
      // The 1000 Hz band runs from 707.1 to 1414.2 Hz, bins 263 to 525 at 44.1 kHz.
      if (f >= low && f < high) energy[b] += power[k];
    }
    total += energy[b];
  }
  // Being a ratio, this cancels the FFT's scale and the number of windows. A quarter of the energy
  // gives -6.02 dB.
  for (std::size_t b = 0; b < energy.size(); ++b)
    out.band_db[b] = total > 0.0 && energy[b] > 0.0 ? 10.0 * std::log10(energy[b] / total) : -99.0;
  return true;
}

}  // namespace

// Sample 1 gives -90.3 dB, so -99 lies below what a nonzero sample can give.
double dbfs(double magnitude) { return magnitude > 0.0 ? 20.0 * std::log10(magnitude / kFullScale) : -99.0; }

bool measure(const std::vector<int16_t>& samples, int rate, int channels, Report& out, std::string& error) {
  const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
  if (frames == 0) {
    error = "no audio";
    return false;
  }
  // Cleared after the empty check, so "no audio" leaves the caller's report untouched.
  out = Report{};
  out.seconds = static_cast<double>(frames) / rate;
  if (!loudness(samples, rate, channels, out, error) || !bands(samples, rate, channels, out, error)) return false;

  // Compared by magnitude but kept with its sign: means of 0.01 and -0.03 report -0.03.
  double furthest = 0.0;
  for (int c = 0; c < channels; ++c) {
    double sum = 0.0;
    for (std::size_t i = 0; i < frames; ++i) sum += samples[i * channels + c];
    const double mean = sum / static_cast<double>(frames) / kFullScale;
    if (std::fabs(mean) > std::fabs(furthest)) furthest = mean;
  }
  out.dc = furthest;
  out.at_limits = static_cast<uint64_t>(
      std::count_if(samples.begin(), samples.end(), [](int16_t s) { return s == INT16_MIN || s == INT16_MAX; }));

  // Magnitudes are taken as int because 32768, from the lowest sample, does not fit in int16_t.
  const auto peak_of = [&](std::size_t first) {
    int peak = 0;
    for (std::size_t i = first * channels; i < samples.size(); ++i) peak = std::max(peak, std::abs(int{samples[i]}));
    return dbfs(peak);
  };
  out.last_sample_dbfs = peak_of(frames - 1);
  // At 44100 Hz this is the last 2205 frames; the min keeps the unsigned subtraction from wrapping
  // on shorter audio.
  out.last_50ms_dbfs = peak_of(frames - std::min<std::size_t>(frames, static_cast<std::size_t>(rate) / 20));
  return true;
}

}  // namespace audiocheck
