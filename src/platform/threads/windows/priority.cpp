// priority: a background thread's lower priority on Windows.
#include <windows.h>

#include "../track_worker.h"

namespace plat {

void lower_this_threads_priority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }

}  // namespace plat
