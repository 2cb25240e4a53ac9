// timerthread: waits until each tick's moment on the steady clock, then ticks.
#include "timerthread.h"

#include <chrono>

namespace plat {

namespace {

// Tick n's moment after the start, exact in nanoseconds.
std::chrono::nanoseconds tick_offset(uint64_t n) {
  const unsigned __int128 ns = static_cast<unsigned __int128>(n) * kPitDivisor * 1000000000u / kPitHz;
  return std::chrono::nanoseconds(static_cast<int64_t>(ns));
}

}  // namespace

TimerThread::TimerThread(Timer& timer) : timer_(timer), thread_([this] { run(); }) {}

TimerThread::~TimerThread() { stop(); }

void TimerThread::stop() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TimerThread::run() {
  auto start = std::chrono::steady_clock::now();
  for (uint64_t n = 1;; ++n) {
    {
      std::unique_lock<std::mutex> hold(lock_);
      if (wake_.wait_until(hold, start + tick_offset(n), [this] { return stopping_; })) return;
    }
    // Held up for more than a few ticks (the process stopped, a stalled machine): the song goes on
    // from now, as the frames do, instead of rushing through the ticks it missed.
    const auto now = std::chrono::steady_clock::now();
    if (now > start + tick_offset(n + kLateTicks)) start = now - tick_offset(n);
    timer_.tick();
  }
}

}  // namespace plat
