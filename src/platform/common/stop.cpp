// stop: the stop request as one signal-safe value, and the handlers of SIGINT and SIGTERM.
#include "stop.h"

#include <csignal>

#include "pc.h"

namespace plat {

namespace {

// -1 while no stop is requested, otherwise the exit status; written from signal handlers.
volatile std::sig_atomic_t g_stop = -1;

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

void clear_stop() { g_stop = -1; }

void request_stop(int status) {
  if (g_stop < 0) g_stop = status;
}

bool stop_requested() { return g_stop >= 0; }

int stop_status() { return g_stop < 0 ? 0 : static_cast<int>(g_stop); }

void honour_stop() {
  if (stop_requested()) throw Exit{stop_status()};
}

}  // namespace plat
