// processors: the CPUs of this process's affinity mask on Linux; elsewhere the ones the library reports.
#include "processors.h"

#ifdef __linux__
#include <sched.h>
#endif

#include <thread>

namespace plat {

int usable_processors() {
#ifdef __linux__
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
#endif
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

}  // namespace plat
