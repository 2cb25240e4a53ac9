// Pacing of the window: 350 frame intervals of the object scene at 35 fps with the music playing.
//
// Reports the mean interval, the jitter (99th percentile minus median) and the process's CPU time
// per second of wall time over those frames. Runs in real time, about 11 s:
//   build/bench/flamecube_bench --benchmark_filter=WindowPacing
// Without a display it uses SDL's dummy video driver; the audio goes to SDL's dummy device unless
// SDL_AUDIODRIVER names another, so the chip is emulated in the device's callback as it would be.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <utility>
#include <vector>

#include "app/run.h"
#include "app/setup/options.h"
#include "platform/common/screen_shape.h"
#include "platform/common/stop.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFps = plat::kStandardFps;
constexpr std::size_t kIntervals = 350;
const char* const kRenderers[] = {"auto", "cpu", "gpu"};

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto sec = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return sec(usage.ru_utime) + sec(usage.ru_stime);
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(std::lround(p * static_cast<double>(v.size() - 1)));
  return v[std::min(i, v.size() - 1)];
}

void BM_WindowPacing(benchmark::State& state) {
#if !FLAMECUBE_HAVE_SDL
  state.SkipWithError("built without SDL");
  return;
#endif
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
    setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);

  app::Options o;
  o.scene = "object";
  o.fps = kFps;
  o.seeded = true;
  o.seed = 1;
  o.scale = static_cast<int>(state.range(0));
  o.fullscreen = state.range(1) != 0;
  o.renderer = kRenderers[state.range(2)];
  o.config = false;  // neither the user's remembered window nor a new one
  for (auto _ : state) {
    std::vector<Clock::time_point> shown;
    shown.reserve(kIntervals + 1);
    double cpu_start = 0;
    double cpu_end = 0;
    app::RunObservers observers;
    observers.presented = [&](Clock::time_point t) {
      if (shown.size() > kIntervals) return;
      shown.push_back(t);
      if (shown.size() == 1) cpu_start = cpu_seconds();
      if (shown.size() == kIntervals + 1) {
        cpu_end = cpu_seconds();
        plat::request_end(plat::EndReason::window_closed);  // enough frames: end the run at once
      }
    };
    const int status = app::run(o, observers);
    if (status != 0 || shown.size() != kIntervals + 1) {
      state.SkipWithError("the run did not show 351 frames in a window");
      return;
    }
    std::vector<double> ms;
    for (std::size_t i = 1; i < shown.size(); ++i)
      ms.push_back(std::chrono::duration<double, std::milli>(shown[i] - shown[i - 1]).count());
    const double wall = std::chrono::duration<double>(shown.back() - shown.front()).count();
    const double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(ms.size());
    state.counters["mean_ms"] = mean;
    state.counters["target_ms"] = 1000.0 / kFps;
    state.counters["error_pct"] = 100.0 * (mean - 1000.0 / kFps) / (1000.0 / kFps);
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["jitter_ms"] = percentile(ms, 0.99) - percentile(ms, 0.5);
    state.counters["max_ms"] = *std::max_element(ms.begin(), ms.end());
    state.counters["cpu_pct"] = 100.0 * (cpu_end - cpu_start) / wall;
  }
}
// The arguments: --scale (0 the standard start size: 960 by 720 on a 1024 by 768 desktop, 1280 by
// 960 on a 1280 by 1024 one; 1 a 320 by 240 window), --fullscreen and --renderer (1 cpu: the
// processor draws into the window's surface; 2 gpu: SDL's renderer, which without a GPU runs in
// software too). scripts/window-cpu.sh runs them under Xvfb.
void window_cases(benchmark::internal::Benchmark* b) {
  for (const int renderer : {1, 2})
    for (const auto& [scale, fullscreen] : {std::pair{0, 0}, {1, 0}, {3, 0}, {0, 1}})
      b->Args({scale, fullscreen, renderer});
}
BENCHMARK(BM_WindowPacing)
    ->ArgNames({"scale", "fullscreen", "renderer"})
    ->Apply(window_cases)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
