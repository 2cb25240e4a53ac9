// headless_run: the test module's entry: a whole headless run inside the module, its frame log,
// register log and audio kept in memory, for the exactness tests and the benchmarks.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../demo/scenes.h"
#include "../../platform/audio/engine.h"
#include "../../platform/common/framelog.h"
#include "../../platform/common/pc.h"
#include "../../platform/headless/headless.h"
#include "../setup/chip_audio.h"
#include "../setup/options.h"
#include "../setup/run_setup.h"
#include "stamped_writes.h"

namespace {

struct Outputs {
  std::string frame_log;
  std::string opl_log;
  std::vector<int16_t> pcm;   // interleaved stereo at AudioEngine::kRate
  app::StampedWrites writes;  // the same run's writes as the page hands them to its worklet
  double end = 0;             // the frame where the song stopped: the release tail begins there
};

Outputs& outputs() {
  static Outputs o;
  return o;
}

}  // namespace

extern "C" {

// As `flamecube --headless ARGS` (options split at spaces, e.g. "--seed 1234 --opl-core woody")
// with a frame log, a register log and (when `audio`) the WAV's samples. Returns the exit status:
// 2 for options the command line would refuse.
EMSCRIPTEN_KEEPALIVE int fc_headless(const char* args, int audio) {
  std::vector<std::string> words = {"flamecube"};
  std::istringstream in(args != nullptr ? args : "");
  for (std::string w; in >> w;) words.push_back(w);
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  app::Options o;
  if (const std::string error = app::parse_options(static_cast<int>(argv.size()), argv.data(), o); !error.empty()) {
    std::fprintf(stderr, "flamecube: %s\n", error.c_str());
    return 2;
  }

  Outputs& out = outputs();
  out.frame_log.clear();
  out.opl_log.clear();
  out.pcm.clear();
  out.writes.clear();
  plat::Pc& pc = plat::pc();
  pc.reset();
  plat::Machine& m = pc.machine;
  for (const plat::ScriptedKey& key : o.scancodes) pc.run.add_key(key);
  pc.hooks.on_frame = [&out](const plat::Machine& machine, const plat::RunState& run) {
    out.frame_log += plat::frame_log_line(machine.video, run);
  };

  std::unique_ptr<plat::AudioEngine> engine;
  if (audio != 0) {
    engine = app::make_chip_audio(o, m);
    engine->set_sink([&out](const int16_t* f, std::size_t n) { out.pcm.insert(out.pcm.end(), f, f + 2 * n); });
    engine->drive_from_timer();
  }
  m.opl.add_listener([&out](const plat::OplWrite& w) { out.opl_log += app::opl_log_line(w); });
  out.writes.listen(m.opl, plat::AudioEngine::kRate);
  plat::HeadlessHost host(o.fps, m.timer);
  pc.host = &host;
  app::configure_demo(o, {});
  demo::main();
  out.end = static_cast<double>(plat::tick_position(m.timer.ticks(), plat::AudioEngine::kRate));
  if (engine != nullptr) engine->finish();
  engine.reset();
  pc.host = nullptr;
  pc.reset();  // the listeners and the frame hook refer to this run's outputs
  return 0;
}

EMSCRIPTEN_KEEPALIVE const char* fc_headless_frame_log() { return outputs().frame_log.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* fc_headless_opl_log() { return outputs().opl_log.c_str(); }
EMSCRIPTEN_KEEPALIVE const int16_t* fc_headless_pcm() { return outputs().pcm.data(); }
// The run's writes as the page's worklet gets them (frame, register, value each), at 44100 Hz,
// and the frame where its release tail begins.
EMSCRIPTEN_KEEPALIVE const double* fc_headless_writes() { return outputs().writes.writes().data(); }
EMSCRIPTEN_KEEPALIVE uint32_t fc_headless_write_count() {
  return static_cast<uint32_t>(outputs().writes.writes().size() / 3);
}
EMSCRIPTEN_KEEPALIVE double fc_headless_end() { return outputs().end; }
// The frame log's line for the live run's frame now (the one the page shows or is about to).
EMSCRIPTEN_KEEPALIVE const char* fc_frame_line() {
  static std::string line;
  line = plat::frame_log_line(plat::pc().machine.video, plat::pc().run);
  return line.c_str();
}
EMSCRIPTEN_KEEPALIVE uint32_t fc_headless_pcm_frames() { return static_cast<uint32_t>(outputs().pcm.size() / 2); }

}  // extern "C"
