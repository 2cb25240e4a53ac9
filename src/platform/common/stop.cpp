// stop: the stop request as one signal-safe value: who asked (a signal, the person) and with what status.
#include "stop.h"

#include <atomic>

#include "stop_waits.h"

namespace plat {

namespace {

// -1 while no stop is requested, otherwise the exit status and, above kReasonShift, the person's
// EndReason (0 for a stop that abandons the run). Written from signal handlers and other threads:
// a lock-free atomic is safe for both.
std::atomic<int> g_stop{-1};
static_assert(std::atomic<int>::is_always_lock_free);
constexpr int kReasonShift = 16;
constexpr int kStatusMask = (1 << kReasonShift) - 1;

static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<bool> g_abandon{false};

}  // namespace

void clear_stop() {
  g_stop.store(-1);
  g_abandon.store(false);
  settle_waits();
}

void request_stop(int status) {
  int seen = g_stop.load();
  // The first abandoning stop wins; it replaces an end by the person whose files are not done yet.
  while ((seen < 0 || (seen >> kReasonShift) != 0) && !g_stop.compare_exchange_weak(seen, status & kStatusMask)) {
  }
  g_abandon.store(true);
  wake_waits();
}

void request_end(EndReason why) {
  int none = -1;
  g_stop.compare_exchange_strong(none, static_cast<int>(why) << kReasonShift | kStatusWindowClosed);
}

bool stop_requested() { return g_stop.load() >= 0; }

bool stop_abandons() { return g_abandon.load(); }

EndReason end_reason() {
  const int stop = g_stop.load();
  if (stop < 0 || g_abandon.load()) return EndReason::none;
  return static_cast<EndReason>(stop >> kReasonShift);
}

int stop_status() {
  const int status = g_stop.load();
  return status < 0 ? 0 : status & kStatusMask;
}

void honour_stop() {
  if (stop_requested()) throw Exit{stop_status()};
}

}  // namespace plat
