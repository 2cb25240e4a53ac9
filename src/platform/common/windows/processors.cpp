// processors: on Windows, the processors of this process's affinity mask (start /affinity, a job's limits).
#include "../processors.h"

#include <windows.h>

namespace plat {

int usable_processors() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) return 1;
  return __builtin_popcountll(static_cast<unsigned long long>(process));
}

}  // namespace plat
