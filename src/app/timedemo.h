// timedemo: --timedemo's figures: the run's frames against the clock, then its music rendered alone.
#pragma once

#include <memory>

#include "options.h"

namespace app {

// Use: construct just before the program runs (after the outputs are attached); report() at the
// very end. Without --timedemo both do nothing.
class Timedemo {
 public:
  // From here on the presented frames are counted and timed, and every chip register write of the
  // run is recorded with its tick.
  explicit Timedemo(const Options& o);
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
