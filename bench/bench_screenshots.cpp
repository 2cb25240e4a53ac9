// A burst of screenshots in the window: 100 F12 presses in about 0.6 s while the object scene plays at 35 fps.
//
// Reports the frame intervals from the first press until the last shot is saved: the longest, the
// median, and how many exceed two frame periods (57 ms), with the time the shots took to be saved.
// Runs in real time, a few seconds; scripts/window-cpu.sh-style under Xvfb, or with SDL's dummy
// video driver when there is no display:
//   build/bench/flamecube_bench --benchmark_filter=ScreenshotBurst
// The shots go to a fresh folder under the current one, removed afterwards.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/run.h"
#include "app/setup/options.h"
#include "platform/common/stop.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFps = 35;
constexpr int kShots = 100;
constexpr int kPressesPerFrame = 5;        // 100 presses in 20 frames: 0.57 s
constexpr int kBurstStart = 35;            // a second into the scene
constexpr int kMostFramesAfter = 35 * 20;  // gives up after 20 s of saving

void press_f12() {
  for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = SDL_SCANCODE_F12;
    e.key.keysym.sym = SDLK_F12;
    SDL_PushEvent(&e);
  }
}

std::size_t files_in(const std::filesystem::path& dir) {
  std::error_code ec;
  std::size_t n = 0;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    n += it->path().extension() == ".png" && it->file_size(ec) > 0 ? 1 : 0;  // reserved names start empty
  return n;
}

void BM_ScreenshotBurst(benchmark::State& state) {
#if !FLAMECUBE_HAVE_SDL
  state.SkipWithError("built without SDL");
  return;
#endif
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
    setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const std::filesystem::path shots = std::filesystem::absolute("bench-screenshots-" + std::to_string(::getpid()));

  app::Options o;
  o.scene = "object";
  o.fps = kFps;
  o.seeded = true;
  o.seed = 1;
  o.scale = 2;
  o.config = false;
  for (auto _ : state) {
    std::filesystem::remove_all(shots);
    std::filesystem::create_directories(shots);
    setenv("XDG_PICTURES_DIR", shots.c_str(), 1);
    std::vector<Clock::time_point> shown;
    int frames = 0;
    int pressed = 0;
    Clock::time_point first_press{};
    Clock::time_point all_saved{};
    app::RunObservers observers;
    observers.presented = [&](Clock::time_point t) {
      ++frames;
      if (frames >= kBurstStart && pressed < kShots) {
        if (pressed == 0) first_press = t;
        for (int i = 0; i < kPressesPerFrame && pressed < kShots; ++i, ++pressed) press_f12();
      }
      if (pressed == 0) return;
      shown.push_back(t);
      if (pressed == kShots && files_in(shots) == kShots && all_saved == Clock::time_point{}) all_saved = t;
      if (all_saved != Clock::time_point{} || frames > kBurstStart + kMostFramesAfter)
        plat::request_stop(plat::kStatusWindowClosed);
    };
    const int status = app::run(o, observers);
    const std::size_t saved = files_in(shots);
    std::filesystem::remove_all(shots);
    if (status != 0 || shown.size() < 2) {
      state.SkipWithError("the run did not show its frames in a window");
      return;
    }
    std::vector<double> ms;
    for (std::size_t i = 1; i < shown.size(); ++i)
      ms.push_back(std::chrono::duration<double, std::milli>(shown[i] - shown[i - 1]).count());
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const double period = 1000.0 / kFps;
    state.counters["saved"] = static_cast<double>(saved);
    state.counters["frames"] = static_cast<double>(ms.size());
    state.counters["median_ms"] = sorted[sorted.size() / 2];
    state.counters["max_ms"] = sorted.back();
    state.counters["over_2_periods"] =
        static_cast<double>(std::count_if(ms.begin(), ms.end(), [&](double v) { return v > 2 * period; }));
    state.counters["saving_s"] =
        all_saved == Clock::time_point{} ? -1.0 : std::chrono::duration<double>(all_saved - first_press).count();
  }
}
BENCHMARK(BM_ScreenshotBurst)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
