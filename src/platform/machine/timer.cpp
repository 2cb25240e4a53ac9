// timer: vector 8 and the dispatch of each tick to whatever handler it holds.
#include "timer.h"

namespace plat {

void Timer::system_clock() {}

void Timer::set_vector(Handler handler) {
  // Taking the lock completes any tick in progress before the new handler counts.
  std::lock_guard<std::mutex> hold(lock_);
  if (handler != &system_clock && vector_.load() == &system_clock) since_install_.store(0);
  vector_.store(handler);
}

void Timer::tick() {
  std::lock_guard<std::mutex> hold(lock_);
  if (paused_.load()) return;
  const uint64_t n = ticks_.load() + 1;
  if (before_tick) before_tick(n);
  ticks_.store(n);
  if (installed()) since_install_.store(since_install_.load() + 1);
  vector_.load()();
  if (after_tick_) after_tick_(n);
}

void Timer::reset() {
  std::lock_guard<std::mutex> hold(lock_);
  vector_.store(&system_clock);
  ticks_.store(0);
  since_install_.store(0);
  paused_.store(false);
  before_tick = nullptr;
}

}  // namespace plat
