// stop: the stop request as one signal-safe value, and the handlers of SIGINT, SIGTERM and SIGHUP.
#include "stop.h"

#include <atomic>
#include <csignal>

namespace plat {

namespace {

// -1 while no stop is requested, otherwise the exit status. Written from signal handlers and other
// threads: a lock-free atomic is safe for both.
std::atomic<int> g_stop{-1};
static_assert(std::atomic<int>::is_always_lock_free);

int status_of(int sig) {
  if (sig == SIGINT) return kStatusInterrupted;
  if (sig == SIGHUP) return kStatusHangUp;
  return kStatusTerminated;
}

void on_signal(int sig) { request_stop(status_of(sig)); }

void watch(int sig, bool interrupt_waits) {
  struct sigaction action {};
  action.sa_handler = &on_signal;
  sigemptyset(&action.sa_mask);
  // The first signal asks politely; if the run does not end, the next one ends it the default way.
  action.sa_flags = SA_RESETHAND | (interrupt_waits ? 0 : SA_RESTART);
  sigaction(sig, &action, nullptr);
}

}  // namespace

void watch_stop_signals(bool interrupt_waits) {
  constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
  for (const int sig : kStopSignals) watch(sig, interrupt_waits);
}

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
