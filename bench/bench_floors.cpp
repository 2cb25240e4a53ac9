// bench_floors: what one frame and one run cannot go below on this machine, and the real costs as ratios to it.
//
// The floors: plain memset and memcpy of the bytes an object-scene frame moves (page clear 64000,
// depth clear 131072, copy to the screen 64000, texture writes 9800), the fire's serial chain (one
// dependent add and shift per byte over 64000 bytes, in place), and AdPlug's Nuked core on its own
// for the run's seconds of audio. Each ratio benchmark measures its floor and its subject in the
// same iterations and reports medians:
//   build/bench/flamecube_bench --benchmark_filter='Floor|VsFloor|WholeRun'
#include <adplug/nemuopl.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/run.h"
#include "app/setup/options.h"
#include "demo/dbuffer.h"
#include "demo/render.h"
#include "demo/scenes.h"
#include "demo/scenes/part2.h"
#include "object_frames.h"
#include "platform/audio/engine.h"
#include "platform/audio/opl2.h"
#include "platform/common/pc.h"
#include "platform/common/screen_shape.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kPageClear = 64000;
constexpr std::size_t kDepthClear = 131072;
constexpr std::size_t kShowpage = 64000;
constexpr std::size_t kTextureWrites = 9800;  // the plasma's four mirrored quarters
constexpr std::size_t kFireBytes = 64000;
constexpr int32_t kPlasmaUntil = 1140;  // the object scene moves the plasma before this frame
constexpr int32_t kClearUntil = 1165;   // and clears the page before this one
constexpr int kRunFrames = 2655;
constexpr double kRunLimitSeconds = 0.5;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0.0 : (n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0);
}

// ---- The memory floors ----

struct FloorBuffers {
  std::vector<uint8_t> page = std::vector<uint8_t>(65536 + 1024, 1);
  std::vector<uint8_t> depth = std::vector<uint8_t>(kDepthClear, 1);
  std::vector<uint8_t> screen = std::vector<uint8_t>(65536, 1);
  std::vector<uint8_t> texture = std::vector<uint8_t>(65536, 1);
};

// The fire's dependency in its plainest form: each byte takes the new value of the one above it.
unsigned fire_chain(uint8_t* p, std::size_t bytes) {
  unsigned carried = p[bytes];
  for (std::size_t n = bytes; n-- > 0;) {
    carried = (carried + p[n]) >> 2;
    p[n] = static_cast<uint8_t>(carried);
  }
  return carried;
}

// The floor of one object-scene frame at `turn`: the block moves it makes, and the fire's chain.
void frame_floor(FloorBuffers& b, int32_t turn) {
  if (turn < kPlasmaUntil) std::memset(b.texture.data(), static_cast<int>(turn & 0x7F) + 1, kTextureWrites);
  if (turn < kClearUntil) std::memset(b.page.data(), 0, kPageClear);
  std::memset(b.depth.data(), 0xE8, kDepthClear);
  benchmark::DoNotOptimize(fire_chain(b.page.data(), kFireBytes));
  std::memcpy(b.screen.data(), b.page.data(), kShowpage);
  benchmark::ClobberMemory();
}

void BM_FloorMemset(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0));
  std::vector<uint8_t> block(bytes);
  int value = 0;
  for (auto _ : state) {
    std::memset(block.data(), ++value & 0xFF, bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
// Page clear, depth clear, texture writes.
BENCHMARK(BM_FloorMemset)->Arg(kPageClear)->Arg(kDepthClear)->Arg(kTextureWrites);

void BM_FloorMemcpy(benchmark::State& state) {
  std::vector<uint8_t> from(kShowpage, 7);
  std::vector<uint8_t> to(65536);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kShowpage);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kShowpage));
}
BENCHMARK(BM_FloorMemcpy);

void BM_FloorFireChain(benchmark::State& state) {
  std::vector<uint8_t> page(kFireBytes + 1, 200);
  for (auto _ : state) {
    page[kFireBytes] = 200;
    benchmark::DoNotOptimize(fire_chain(page.data(), kFireBytes));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFireBytes));
}
BENCHMARK(BM_FloorFireChain);

// The fire itself against its chain: the same bytes, the real filter.
void BM_FireVsFloor(benchmark::State& state) {
  plat::pc().reset();
  demo::reset_state();
  demo::setup();
  std::fill(demo::page2, demo::page2 + demo::kPageBytes, uint8_t{180});
  FloorBuffers floor;
  std::vector<double> fire, chain;
  for (auto _ : state) {
    auto t = Clock::now();
    benchmark::DoNotOptimize(fire_chain(floor.page.data(), kFireBytes));
    benchmark::ClobberMemory();
    chain.push_back(seconds_since(t));
    t = Clock::now();
    demo::eld();
    benchmark::ClobberMemory();
    const double s = seconds_since(t);
    fire.push_back(s);
    state.SetIterationTime(s);
  }
  demo::end();
  state.counters["fire_us"] = median(fire) * 1e6;
  state.counters["floor_us"] = median(chain) * 1e6;
  state.counters["ratio"] = median(fire) / median(chain);
}
BENCHMARK(BM_FireVsFloor)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---- One object-scene frame against its floor ----

// The scene is played up to frame f once; then frame f repeats with the frame counter, the morph
// state and the shape put back each time (the page keeps what the repeats leave, as trails do).
void BM_ObjectFrameVsFloor(benchmark::State& state) {
  const auto f = static_cast<int32_t>(state.range(0));
  plat::pc().reset();
  demo::reset_state();
  demo::setup();
  const bench_support::ObjectFrameAt at(f);
  FloorBuffers floor;
  std::vector<double> frame, floors;
  for (auto _ : state) {
    at.restore();
    auto t = Clock::now();
    frame_floor(floor, f);
    floors.push_back(seconds_since(t));
    t = Clock::now();
    demo::object_frame(at.angle());
    benchmark::ClobberMemory();
    const double s = seconds_since(t);
    frame.push_back(s);
    state.SetIterationTime(s);
  }
  demo::end();
  state.counters["frame_us"] = median(frame) * 1e6;
  state.counters["floor_us"] = median(floors) * 1e6;
  state.counters["ratio"] = median(frame) / median(floors);
}
// A point growing into the cube; the spiky cube; the star; trails with the shape held; trails
// while morphing back.
BENCHMARK(BM_ObjectFrameVsFloor)
    ->Arg(0)
    ->Arg(300)
    ->Arg(800)
    ->Arg(1200)
    ->Arg(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// ---- The whole run ----

// The standard output goes to /dev/null while a run prints its credits.
class Quiet {
 public:
  Quiet() {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  ~Quiet() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;

 private:
  int saved_ = -1;
};

// The recorded run: headless at 35 fps, seed 1234, Escape on the final wait's first tick.
app::Options run_options() {
  app::Options o;
  o.headless = true;
  o.seeded = true;
  o.seed = 1234;
  o.scancodes.push_back({plat::kStageWait, 1, 1});
  return o;
}

// Somewhere the WAV costs no disk time: a RAM disk when there is one.
std::string scratch(const std::string& name) {
  const std::filesystem::path shm = "/dev/shm";
  std::error_code ec;
  const std::filesystem::path dir =
      std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
  return (dir / name).string();
}

double timed_run(const app::Options& o) {
  Quiet quiet;
  const auto t = Clock::now();
  const int status = app::run(o);
  const double s = seconds_since(t);
  return status == 0 ? s : -1.0;
}

// The run's chip writes as its register log gives them, placed on the run's audio timeline.
struct ChipStream {
  struct Write {
    uint64_t frame;  // sample frame at which it happens
    int reg, val;
  };
  std::vector<Write> writes;
  uint64_t frames = 0;  // the run's audio, as long as its WAV
};

uint64_t wav_frames(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  uint8_t h[44] = {};
  f.read(reinterpret_cast<char*>(h), sizeof h);
  const uint32_t data = static_cast<uint32_t>(h[40] | h[41] << 8 | h[42] << 16) | static_cast<uint32_t>(h[43]) << 24;
  return data / 4;
}

const ChipStream& run_stream() {
  static ChipStream stream = [] {
    ChipStream s;
    app::Options o = run_options();
    o.opl_log = scratch("flamecube_bench.opllog");
    o.wav = scratch("flamecube_bench_stream.wav");
    timed_run(o);
    // The player is installed on the last tick due when the 315 picture frames end.
    const uint64_t install = 315 * plat::kPitHz / (plat::kPitDivisor * plat::kStandardFps);
    std::ifstream log(o.opl_log);
    unsigned tick = 0, reg = 0, val = 0;
    for (std::string line; std::getline(log, line);) {
      if (std::sscanf(line.c_str(), "%u %x %x", &tick, &reg, &val) != 3) continue;
      s.writes.push_back({plat::AudioEngine::tick_position(install + tick, plat::AudioEngine::kRate),
                          static_cast<int>(reg), static_cast<int>(val)});
    }
    s.frames = wav_frames(o.wav);
    std::filesystem::remove(o.opl_log);
    std::filesystem::remove(o.wav);
    return s;
  }();
  return stream;
}

// AdPlug's Nuked core alone, no engine: the run's writes at their sample frames, for the WAV's length.
double nuked_alone(const ChipStream& s) {
  CNemuopl opl(plat::AudioEngine::kRate);
  opl.init();
  std::vector<short> block(std::size_t{2} * 1024);  // stereo
  uint64_t at = 0;
  const auto render_to = [&](uint64_t target) {
    while (at < target) {
      const int n = static_cast<int>(std::min<uint64_t>(1024, target - at));
      opl.update(block.data(), n);
      at += static_cast<uint64_t>(n);
    }
  };
  const auto t = Clock::now();
  const plat::opl2::RegisterWrite setup = plat::opl2::setup_write(true);  // as the run's engine starts
  opl.write(setup.reg, setup.val);
  for (const ChipStream::Write& w : s.writes) {
    render_to(w.frame);
    opl.write(w.reg, w.val);
  }
  render_to(s.frames);
  benchmark::DoNotOptimize(block.data());
  return seconds_since(t);
}

void BM_FloorNukedForTheRun(benchmark::State& state) {
  const ChipStream& s = run_stream();
  std::vector<double> times;
  for (auto _ : state) {
    times.push_back(nuked_alone(s));
    state.SetIterationTime(times.back());
  }
  const double audio = static_cast<double>(s.frames) / plat::AudioEngine::kRate;
  state.counters["audio_s"] = audio;
  state.counters["core_pct"] = 100.0 * median(times) / audio;  // of one core, in real time
}
BENCHMARK(BM_FloorNukedForTheRun)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The whole headless run (2655 frames, the credits, the final wait) against 0.5 s, and the same
// run with its audio rendered into a WAV against the frames plus the emulator alone.
void BM_WholeRunVsFloor(benchmark::State& state) {
  const ChipStream& stream = run_stream();
  app::Options with_audio = run_options();
  with_audio.wav = scratch("flamecube_bench.wav");
  std::vector<double> frames, emulator, audio;
  for (auto _ : state) {
    const double f = timed_run(run_options());
    const double a = timed_run(with_audio);
    if (f < 0 || a < 0) {
      state.SkipWithError("the run failed");
      return;
    }
    frames.push_back(f);
    audio.push_back(a);
    emulator.push_back(nuked_alone(stream));
    state.SetIterationTime(a);
  }
  std::filesystem::remove(with_audio.wav);
  const double fr = median(frames), em = median(emulator), au = median(audio);
  state.counters["frames_ms"] = fr * 1e3;
  state.counters["frames_vs_0.5s"] = fr / kRunLimitSeconds;
  state.counters["us_per_frame"] = fr * 1e6 / kRunFrames;
  state.counters["emulator_ms"] = em * 1e3;
  state.counters["with_audio_ms"] = au * 1e3;
  state.counters["audio_ratio"] = au / (fr + em);
}
BENCHMARK(BM_WholeRunVsFloor)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
