// machine: the power-on state of every service.
#include "machine.h"

namespace plat {

void Machine::reset() {
  video.reset();
  keyboard.reset();
  timer.reset();
  opl.reset();
  memory.reset();
  text = TextScreen{};
}

}  // namespace plat
