// headless_run: a whole headless run inside the module, its frame log, register log and audio kept
// in memory, for the exactness tests and the benchmarks under node and in the page.
#include <emscripten/emscripten.h>

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../../demo/scenes.h"
#include "../audio/engine.h"
#include "../common/framelog.h"
#include "../common/pc.h"
#include "../headless/headless.h"
#include "run_setup.h"

namespace {

struct Outputs {
  std::string frame_log;
  std::string opl_log;
  std::vector<int16_t> pcm;  // interleaved stereo at AudioEngine::kRate
};

Outputs& outputs() {
  static Outputs o;
  return o;
}

}  // namespace

extern "C" {

// As `flamecube --headless --fps FPS --scene SCENE --seed SEED --opl-core CORE` with a frame log,
// a register log and (when `audio`) the WAV's samples; `escape_tick` >= 0 adds
// `--scancode wait:ESCAPE_TICK:1`. Returns the exit status, or 2 for a choice it does not know.
EMSCRIPTEN_KEEPALIVE int fc_headless(const char* scene, int seed, const char* core, int fps, int escape_tick,
                                     int audio) {
  plat::WebRunChoice choice;
  if (!plat::parse_run_choice(scene, seed, core, choice) || fps <= 0) return 2;
  Outputs& out = outputs();
  out = Outputs{};
  plat::begin_run(choice);
  plat::Pc& pc = plat::pc();
  plat::Machine& m = pc.machine;
  if (escape_tick >= 0) pc.run.add_key({plat::kStageWait, static_cast<uint32_t>(escape_tick), 1});
  pc.hooks.on_frame = [&out](const plat::Machine& machine, const plat::RunState& run) {
    out.frame_log += plat::frame_log_line(machine.video, run);
  };

  std::unique_ptr<plat::AudioEngine> engine;
  if (audio != 0) {
    engine = std::make_unique<plat::AudioEngine>(choice.core, /*waveforms=*/true, m.timer);
    engine->set_sink([&out](const int16_t* f, std::size_t n) { out.pcm.insert(out.pcm.end(), f, f + 2 * n); });
    engine->listen(m.opl);
    engine->drive_from_timer();
  }
  m.opl.add_listener([&out](const plat::OplWrite& w) {
    char line[32];
    std::snprintf(line, sizeof line, "%" PRIu32 " %02x %02x\n", w.since_install, w.reg, w.val);
    out.opl_log += line;
  });
  plat::HeadlessHost host(fps, m.timer);
  pc.host = &host;
  demo::main();
  if (engine != nullptr) engine->finish();
  engine.reset();
  pc.host = nullptr;
  pc.reset();  // the listeners and the frame hook refer to this run's outputs
  return 0;
}

EMSCRIPTEN_KEEPALIVE const char* fc_headless_frame_log() { return outputs().frame_log.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* fc_headless_opl_log() { return outputs().opl_log.c_str(); }
EMSCRIPTEN_KEEPALIVE const int16_t* fc_headless_pcm() { return outputs().pcm.data(); }
EMSCRIPTEN_KEEPALIVE uint32_t fc_headless_pcm_frames() { return static_cast<uint32_t>(outputs().pcm.size() / 2); }

}  // extern "C"
