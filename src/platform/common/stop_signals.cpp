// stop_signals: the POSIX side of stop requests: the handlers of SIGINT, SIGTERM and SIGHUP.
#include <csignal>

#include "stop.h"

namespace plat {

namespace {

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

}  // namespace plat
