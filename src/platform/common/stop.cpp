// stop: the stop request as one signal-safe value, a self-pipe that wakes the waits, and the handlers of SIGINT,
// SIGTERM and SIGHUP.
#include "stop.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace plat {

namespace {

// -1 while no stop is requested, otherwise the exit status and, above kReasonShift, the person's
// EndReason (0 for a stop that abandons the run). Written from signal handlers and other threads:
// a lock-free atomic is safe for both.
std::atomic<int> g_stop{-1};
static_assert(std::atomic<int>::is_always_lock_free);
constexpr int kReasonShift = 16;
constexpr int kStatusMask = (1 << kReasonShift) - 1;

// The self-pipe: a byte is written when the run is abandoned, so a wait that polls the reading end
// wakes whether the signal came before it began or during it.
std::atomic<int> g_wake_read{-1};
std::atomic<int> g_wake_write{-1};
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<bool> g_abandon{false};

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

void clear_stop() {
  g_stop.store(-1);
  g_abandon.store(false);
  const int fd = g_wake_read.load();
  char drain[64];
  while (fd >= 0 && ::read(fd, drain, sizeof drain) > 0) {
  }
}

void request_stop(int status) {
  int seen = g_stop.load();
  // The first abandoning stop wins; it replaces an end by the person whose files are not done yet.
  while ((seen < 0 || (seen >> kReasonShift) != 0) && !g_stop.compare_exchange_weak(seen, status & kStatusMask)) {
  }
  g_abandon.store(true);
  const int fd = g_wake_write.load();
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);  // a full pipe is awake already
  }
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

int stop_descriptor() { return g_wake_read.load(); }

}  // namespace plat
