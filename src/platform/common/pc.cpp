// pc: the parts of the emulated PC put together, and their reset.
#include "pc.h"

namespace plat {

// The timer tells the run each tick, so the final wait's scripted keys fall due, and those who
// watch the wait's places.
Pc::Pc()
    : machine([this](uint64_t tick) {
        run.wait_ticked(tick);
        const int64_t start = run.wait_start_tick();
        if (hooks.on_place && start >= 0 && tick > static_cast<uint64_t>(start))
          hooks.on_place({Place::Stage::wait, static_cast<uint32_t>(tick - static_cast<uint64_t>(start))});
      }) {}

void Pc::restart() {
  machine.video.reset();
  machine.keyboard.reset();
  machine.timer.set_paused(false);
  machine.text = TextScreen{};
  run.restart();
}

void Pc::reset() {
  machine.reset();
  run.reset();
  hooks = Hooks{};
}

}  // namespace plat
