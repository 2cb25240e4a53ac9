// machine: the emulated PC's hardware, one service each: video, keyboard, timer, OPL2 bus, memory, console.
#pragma once

#include "keyboard.h"
#include "memory.h"
#include "oplbus.h"
#include "textscreen.h"
#include "timer.h"
#include "video.h"

namespace plat {

// Hardware only: where the run is and who watches it live beside it (common/pc.h).
struct Machine {
  explicit Machine(Timer::TickListener after_tick = {}) : timer(std::move(after_tick)) {}

  Video video;
  Keyboard keyboard;
  Timer timer;
  OplBus opl{timer};  // stamps each write with the timer's moment
  Memory memory;
  TextScreen text;
  // Power-on state: mode 3, an empty console with the normal cursor, no ticks, no listeners.
  void reset();
};

}  // namespace plat
