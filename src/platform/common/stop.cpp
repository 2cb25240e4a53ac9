// stop: the stop request as one signal-safe value, and the handlers of SIGINT and SIGTERM.
#include "stop.h"

#include <atomic>
#include <csignal>

namespace plat {

namespace {

// -1 while no stop is requested, otherwise the exit status. Written from signal handlers and other
// threads: a lock-free atomic is safe for both.
std::atomic<int> g_stop{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void on_signal(int sig) { request_stop(sig == SIGINT ? kStatusInterrupted : kStatusTerminated); }

void watch(int sig) {
  struct sigaction action {};
  action.sa_handler = &on_signal;
  sigemptyset(&action.sa_mask);
  // The first signal asks politely; if the run does not end, the next one ends it the default way.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigaction(sig, &action, nullptr);
}

}  // namespace

void watch_stop_signals() {
  watch(SIGINT);
  watch(SIGTERM);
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
