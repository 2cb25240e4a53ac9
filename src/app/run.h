// run: one run of the demo with the chosen backend and outputs; returns the exit status.
#pragma once

#include <chrono>
#include <functional>

#include "setup/options.h"

namespace app {

// What a caller may watch of a run from outside (benchmarks, tests); nothing by default.
struct RunObservers {
  // Window runs: the moment each frame reached the screen, on the main flow.
  std::function<void(std::chrono::steady_clock::time_point)> presented;
};

int run(const Options& options, const RunObservers& observers = {});

}  // namespace app
