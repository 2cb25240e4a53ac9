// The processor's drawing of one frame at the window's size (palette lookup and scaling into a
// surface's rows), and its floor: writing that many bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/common/screen_shape.h"
#include "platform/sdl/scaler.h"

namespace {

constexpr double kFps = plat::kStandardFps;

// Arguments: the window's picture width and height, the scaling, and the frame (320 or the text
// screen's 640 across).
void BM_ScaleFrame(benchmark::State& state) {
  const plat::Size dest{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  const auto scaling = static_cast<plat::Scaling>(state.range(2));
  const int w = static_cast<int>(state.range(3));
  const int h = w * 5 / 8;
  std::vector<uint8_t> pixels(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 ^ i >> 9);
  std::vector<uint32_t> palette(256);
  for (uint32_t i = 0; i < 256; ++i) palette[i] = 0xFF000000u | i << 16 | (255 - i) << 8 | (i * 3 & 0xFF);
  const plat::IndexedFrame frame{pixels.data(), w, h, palette.data()};
  std::vector<uint32_t> surface(static_cast<std::size_t>(dest.w) * dest.h);
  plat::Scaler scaler;
  for (auto _ : state) {
    scaler.draw(frame, scaling, dest, surface.data(), static_cast<std::ptrdiff_t>(dest.w) * 4);
    benchmark::DoNotOptimize(surface.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(surface.size() * 4));
  // A frame's time × the standard frames a second, in per cent of a core.
  state.counters["pct_at_35fps"] = benchmark::Counter(
      1.0 / (kFps * 100.0), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScaleFrame)
    ->ArgNames({"w", "h", "scaling", "frame"})
    ->Args({320, 240, 0, 320})
    ->Args({960, 720, 0, 320})
    ->Args({1280, 960, 0, 320})
    ->Args({1920, 1440, 0, 320})
    ->Args({1280, 960, 0, 640})  // the credits
    ->Args({960, 800, 1, 320})   // integer: its picture in 1280 by 960
    ->Args({1280, 960, 2, 320})  // smooth
    ->Unit(benchmark::kMicrosecond);

// The floor: the same bytes written by memset.
void BM_ScaleFrameFloor(benchmark::State& state) {
  std::vector<uint32_t> surface(static_cast<std::size_t>(state.range(0)) * state.range(1));
  uint8_t value = 0;
  for (auto _ : state) {
    std::memset(surface.data(), ++value, surface.size() * 4);
    benchmark::DoNotOptimize(surface.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(surface.size() * 4));
}
BENCHMARK(BM_ScaleFrameFloor)
    ->ArgNames({"w", "h"})
    ->Args({1280, 960})
    ->Args({1920, 1440})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
