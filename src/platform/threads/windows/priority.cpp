// priority: a background thread's lower priority on Windows.
#include <windows.h>

#include "../track_worker.h"

namespace plat {

void lower_this_threads_priority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }

// Thread names are for the debugger there; nothing here reads them.
void name_thread(std::thread& thread, const char* name) {
  static_cast<void>(thread);
  static_cast<void>(name);
}

}  // namespace plat
