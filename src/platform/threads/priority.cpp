// priority: a background thread's lower priority, as POSIX systems give it: Linux's nice value per thread.
#include <sys/resource.h>
#include <unistd.h>

#include "track_worker.h"

#ifdef __linux__
#include <sys/syscall.h>
#endif

namespace plat {

namespace {

constexpr int kNice = 10;

}  // namespace

void lower_this_threads_priority() {
#ifdef __linux__
  // Linux keeps a nice value for each thread, named by its thread id.
  static_cast<void>(setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kNice));
#endif
}

}  // namespace plat
