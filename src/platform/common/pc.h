// pc: the emulated PC as the boundary drives it: the machine, the run on it, who watches, the backend.
#pragma once

#include "../machine/machine.h"
#include "hooks.h"
#include "host.h"
#include "run_state.h"
#include "stop.h"

namespace plat {

// The boundary's procedures (platform.cpp) work on the one Pc, pc(). Everything else is given
// the part it needs: a backend the machine's services, an output the bus or the timer.
struct Pc {
  Pc();
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  Machine machine;
  RunState run{machine.keyboard};
  Hooks hooks;
  Host* host = nullptr;
  // Power-on state, no stage, no script, no hooks; the backend stays.
  void reset();
  // The program run again on the same machine (the window's R): the screen, the console, the keys
  // not yet read and the run's place go; the clock, the chip's listeners, the hooks and the
  // scripted keys stay.
  void restart();
};

Pc& pc();

}  // namespace plat
