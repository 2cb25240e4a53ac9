// Benchmarks of the music: each emulator core's cost per second of audio, the output stage, one song step.
#include <benchmark/benchmark.h>

#include <vector>

#include "demo/musik2.h"
#include "demo/scenes.h"
#include "platform/audio/engine.h"
#include "platform/audio/outputstage.h"
#include "platform/common/pc.h"

namespace {

// A fresh machine with the built-in song decoded and nothing installed.
void fresh_song() {
  plat::pc().reset();
  demo::reset_state();
  demo::makesong();
}

// One second of the song as an audio device pulls it: ticks, steps and the chip's samples.
void BM_AudioSecond(benchmark::State& state, plat::OplCore core) {
  fresh_song();
  std::vector<int16_t> out(plat::AudioEngine::kRate * plat::AudioEngine::kChannels);
  {
    plat::AudioEngine engine(core, true, plat::pc().machine.timer);
    engine.listen(plat::pc().machine.opl);
    demo::playsong();
    for (auto _ : state) {
      engine.render(out.data(), plat::AudioEngine::kRate);
      benchmark::DoNotOptimize(out.data());
    }
    demo::stopsong();
  }
  plat::pc().reset();
  state.counters["realtime_x"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_AudioSecond, nuked, plat::OplCore::nuked)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AudioSecond, woody, plat::OplCore::woody)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AudioSecond, mame, plat::OplCore::mame)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AudioSecond, ken, plat::OplCore::ken)->Unit(benchmark::kMillisecond);

// The output stage alone over one second of audio (the high-pass, the level, the rounding).
void BM_OutputStageSecond(benchmark::State& state) {
  std::vector<int16_t> block(plat::AudioEngine::kRate * plat::AudioEngine::kChannels);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<int16_t>((i * 7919) % 20000);
  plat::OutputStage stage(plat::OplCore::nuked, plat::AudioEngine::kRate);
  for (auto _ : state) {
    std::vector<int16_t> samples = block;
    stage.process(samples.data(), plat::AudioEngine::kRate);
    benchmark::DoNotOptimize(samples.data());
  }
}
BENCHMARK(BM_OutputStageSecond)->Unit(benchmark::kMicrosecond);

// playnotes through the ports: the song's steps in turn, with no chip behind the bus.
void BM_Step(benchmark::State& state) {
  fresh_song();
  for (auto _ : state) demo::playnotes();
  state.counters["writes_per_step"] = benchmark::Counter(static_cast<double>(plat::pc().machine.opl.writes()) /
                                                         static_cast<double>(state.iterations()));
  plat::pc().reset();
}
BENCHMARK(BM_Step);

// The same with the default chip listening (its register writes, no samples).
void BM_StepIntoChip(benchmark::State& state) {
  fresh_song();
  {
    plat::AudioEngine engine(plat::OplCore::nuked, true, plat::pc().machine.timer);
    engine.listen(plat::pc().machine.opl);
    for (auto _ : state) demo::playnotes();
  }
  plat::pc().reset();
}
BENCHMARK(BM_StepIntoChip);

}  // namespace
