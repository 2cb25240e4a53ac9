// stop_signals: the POSIX side of stop requests: the handlers of SIGINT, SIGTERM and SIGHUP, and the self-pipe that
// wakes the waits.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "stop.h"
#include "stop_waits.h"

namespace plat {

namespace {

// The self-pipe: a byte is written when the run is abandoned, so a wait that polls the reading end
// wakes whether the signal came before it began or during it.
std::atomic<int> g_wake_read{-1};
std::atomic<int> g_wake_write{-1};

int status_of(int sig) {
  if (sig == SIGINT) return kStatusInterrupted;
  if (sig == SIGHUP) return kStatusHangUp;
  return kStatusTerminated;
}

void on_signal(int sig) {
  const int saved = errno;  // the interrupted code may be about to read errno
  request_stop(status_of(sig));
  errno = saved;
}

void watch(int sig, bool interrupt_waits) {
  struct sigaction action {};
  action.sa_handler = &on_signal;
  sigemptyset(&action.sa_mask);
  // The first signal asks politely; if the run does not end, the next one ends it the default way.
  action.sa_flags = SA_RESETHAND | (interrupt_waits ? 0 : SA_RESTART);
  sigaction(sig, &action, nullptr);
}

void make_wake_pipe() {
  if (g_wake_read.load() >= 0) return;
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  g_wake_write.store(ends[1]);
  g_wake_read.store(ends[0]);
}

}  // namespace

void watch_stop_signals(bool interrupt_waits) {
  make_wake_pipe();  // before the handlers, which write to it
  constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
  for (const int sig : kStopSignals) watch(sig, interrupt_waits);
}

void wake_waits() {
  const int fd = g_wake_write.load();
  if (fd < 0) return;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);  // a full pipe is awake already
}

void settle_waits() {
  const int fd = g_wake_read.load();
  char drain[64];
  while (fd >= 0 && ::read(fd, drain, sizeof drain) > 0) {
  }
}

int stop_descriptor() { return g_wake_read.load(); }

}  // namespace plat
