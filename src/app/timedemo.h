// timedemo: --timedemo's figures: the run's frames against the clock, then its music rendered alone.
#pragma once

#include <memory>

#include "../platform/common/hooks.h"
#include "setup/options.h"

namespace app {

// Use: construct just before the program runs (after the outputs are attached); report() at the
// very end. Without --timedemo both do nothing.
class Timedemo {
 public:
  // From here on the presented frames (through `hooks`) are counted and timed, and every chip
  // register write on `bus` is recorded with its tick.
  Timedemo(const Options& o, plat::OplBus& bus, plat::Hooks& hooks);
  ~Timedemo();
  Timedemo(const Timedemo&) = delete;
  Timedemo& operator=(const Timedemo&) = delete;

  // After a complete run (status 0, not stopped): renders the recorded writes through a fresh
  // chip of the chosen core, offline, and prints both figures on standard output. Returns `status`.
  int report(int status);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace app
