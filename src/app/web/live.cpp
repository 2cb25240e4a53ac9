// live: the page's run of the demo: the chip's audio pulled by the audio worklet, keys, status.
#include <emscripten/emscripten.h>

#include <memory>
#include <vector>

#include "../../demo/musik2.h"
#include "../../demo/scenes.h"
#include "../audio/engine.h"
#include "../common/pc.h"
#include "run_setup.h"
#include "web_host.h"

namespace {

struct Live {
  std::unique_ptr<plat::WebHost> host;
  std::unique_ptr<plat::AudioEngine> engine;
  std::vector<int16_t> block;  // the last rendered audio, interleaved stereo
};

Live& live() {
  static Live l;
  return l;
}

}  // namespace

extern "C" {

// Prepares a run at the audio context's `rate`; `muted`: ticks keep time but nothing is computed
// for the ear. 0, or 1 when a choice is unknown (the page has checked them first).
EMSCRIPTEN_KEEPALIVE int fc_prepare(const char* scene, int seed, const char* core, int rate, int muted) {
  plat::WebRunChoice choice;
  if (!plat::parse_run_choice(scene, seed, core, choice) || rate <= 0) return 1;
  Live& l = live();
  l.engine.reset();
  plat::begin_run(choice);
  plat::Machine& m = plat::pc().machine;
  l.host = std::make_unique<plat::WebHost>(m);
  plat::pc().host = l.host.get();
  l.engine = std::make_unique<plat::AudioEngine>(choice.core, /*waveforms=*/true, m.timer, rate);
  l.engine->set_muted(muted != 0);
  l.engine->listen(m.opl);
  return 0;
}

// The whole demo; it suspends itself at every frame and poll of the final wait. After it the
// music's release tail goes on until fc_tail_finished().
EMSCRIPTEN_KEEPALIVE void fc_run() {
  demo::main();
  live().engine->begin_tail();
  plat::pc().host = nullptr;
}

// The next `frames` stereo frames of the music, the timer's ticks run at their sample positions
// inside them, as an audio device's callback would pull them.
EMSCRIPTEN_KEEPALIVE const int16_t* fc_render(int frames) {
  Live& l = live();
  l.block.resize(static_cast<std::size_t>(frames > 0 ? frames : 0) * plat::AudioEngine::kChannels);
  if (l.engine != nullptr && frames > 0) l.engine->render(l.block.data(), static_cast<std::size_t>(frames));
  return l.block.data();
}

EMSCRIPTEN_KEEPALIVE int fc_tail_finished() { return live().engine == nullptr || live().engine->tail_finished(); }

// A scan code arrives at the keyboard controller: the data port reads it from now on.
EMSCRIPTEN_KEEPALIVE void fc_key(int code) { plat::pc().machine.keyboard.key_event(static_cast<uint8_t>(code)); }

// "", "picture", "object" or "wait"; the frames presented in it.
EMSCRIPTEN_KEEPALIVE const char* fc_stage() { return plat::pc().run.stage().c_str(); }
EMSCRIPTEN_KEEPALIVE uint32_t fc_frame() { return plat::pc().run.frame(); }

// The song step now playing, -1 while no song plays.
EMSCRIPTEN_KEEPALIVE int fc_song_step() {
  return plat::pc().machine.timer.installed() ? demo::sngcnt.load() / demo::kStepBytes : -1;
}

}  // extern "C"
