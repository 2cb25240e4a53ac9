// stop: the stop request as one signal-safe value.
#include "stop.h"

#include <atomic>

namespace plat {

namespace {

// -1 while no stop is requested, otherwise the exit status. Written from signal handlers and other
// threads: a lock-free atomic is safe for both.
std::atomic<int> g_stop{-1};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

void clear_stop() { g_stop.store(-1); }

void request_stop(int status) {
  int none = -1;
  g_stop.compare_exchange_strong(none, status);
}

bool stop_requested() { return g_stop.load() >= 0; }

int stop_status() {
  const int status = g_stop.load();
  return status < 0 ? 0 : status;
}

void honour_stop() {
  if (stop_requested()) throw Exit{stop_status()};
}

}  // namespace plat
