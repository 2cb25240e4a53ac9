// The whole run worked out before a window plays it: its places, its chip writes from the music
// alone, and its audio rendered ahead into the track the moves play from, on each core.
//
// Reports the time of each step and the track's size:
//   build/bench/flamecube_bench --benchmark_filter=WholeRunAhead
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "app/setup/options.h"
#include "app/setup/whole_run.h"
#include "platform/audio/engine.h"
#include "platform/audio/track.h"
#include "platform/common/pc.h"

namespace {

using Clock = std::chrono::steady_clock;
const plat::OplCore kCores[] = {plat::OplCore::nuked, plat::OplCore::woody, plat::OplCore::mame, plat::OplCore::ken};

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

void BM_WholeRunAhead(benchmark::State& state) {
  app::Options o;
  o.seeded = true;
  o.seed = 1;
  double plan = 0;
  double render = 0;
  uint64_t frames = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const plat::Timeline timeline = app::whole_run_timeline(o);
    std::vector<plat::OplWrite> writes = app::whole_run_writes({}, timeline, plat::pc());
    plan += since(start);
    const Clock::time_point rendering = Clock::now();
    plat::Track track(kCores[state.range(0)], o.waveforms, std::move(writes));
    while (track.render_some(1 << 16)) {
    }
    render += since(rendering);
    frames = track.rendered();
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["places_and_writes_ms"] = 1000 * plan / n;
  state.counters["render_ms"] = 1000 * render / n;
  state.counters["track_MB"] =
      static_cast<double>(frames * plat::AudioEngine::kChannels * sizeof(int16_t)) / (1024.0 * 1024.0);
}

}  // namespace

// 0 nuked, 1 woody, 2 mame, 3 ken.
BENCHMARK(BM_WholeRunAhead)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
