// processors: how many processors this process may run on (its affinity: taskset, a container's CPU set,
// Windows' process affinity), which is what threads should be counted against.
#pragma once

namespace plat {

// At least 1.
int usable_processors();

}  // namespace plat
