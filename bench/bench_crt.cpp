// The look drawn by the processor: one frame at the picture sizes of 1280 by 960 and 1920 by 1440
// windows (2 and 3 rows a line) and 1600 by 1200, graphics and the text screen, and its floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt/crt_scaler.h"

namespace {

constexpr double kFps = 35;

// Arguments: rows a line, the frame's width (320 or the text screen's 640), the mask, the row kernel
// (0 the fastest this processor runs, 1 the plain one every processor runs).
void BM_CrtFrame(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const int w = static_cast<int>(state.range(1));
  const int h = w * 5 / 8;
  const auto mask = static_cast<plat::crt::Mask>(state.range(2));
  std::vector<uint8_t> pixels(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 ^ i >> 9);
  std::vector<uint32_t> palette(256);
  for (uint32_t i = 0; i < 256; ++i) palette[i] = 0xFF000000u | i << 16 | (255 - i) << 8 | (i * 3 & 0xFF);
  const plat::IndexedFrame frame{pixels.data(), w, h, palette.data()};
  const plat::Size size = plat::crt::picture_size(rows);
  std::vector<uint32_t> surface(static_cast<std::size_t>(size.w) * size.h);
  const std::vector<std::string> kernels = plat::crt::kernel_names();
  plat::crt::CrtScaler scaler(
      kernels[std::min<std::size_t>(static_cast<std::size_t>(state.range(3)), kernels.size() - 1)]);
  for (auto _ : state) {
    scaler.draw(frame, mask, size, surface.data(), static_cast<std::ptrdiff_t>(size.w) * 4);
    benchmark::DoNotOptimize(surface.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(scaler.kernel());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(surface.size() * 4));
  state.counters["pct_at_35fps"] = benchmark::Counter(
      1.0 / (kFps * 100.0), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CrtFrame)
    ->ArgNames({"rows", "frame", "mask", "kernel"})
    ->Args({2, 320, 0, 0})  // 1067 by 800, in a 1280 by 960 window
    ->Args({3, 320, 0, 0})  // 1600 by 1200, in a 1920 by 1440 window (and the captures)
    ->Args({2, 640, 0, 0})  // the credits
    ->Args({3, 640, 0, 0})
    ->Args({2, 320, 1, 0})  // the shadow mask
    ->Args({3, 320, 1, 0})
    ->Args({2, 320, 0, 1})  // the plain kernel
    ->Args({3, 320, 0, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
