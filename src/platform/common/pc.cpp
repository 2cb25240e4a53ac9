// pc: the parts of the emulated PC put together, and their reset.
#include "pc.h"

namespace plat {

// The timer tells the run each tick, so the final wait's scripted keys fall due.
Pc::Pc() : machine([this](uint64_t tick) { run.wait_ticked(tick); }) {}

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
