// run: one run of the demo with the chosen backend and outputs; returns the exit status.
#pragma once

#include "options.h"

namespace app {

int run(const Options& options);

}  // namespace app
