// timerthread: the standard timer rate from a steady clock, for runs without an audio device.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "../machine/timer.h"

namespace plat {

// Ticks `timer` from its own thread at 1193182 / 65536 per second, each tick at its own moment
// after the start (no accumulated drift; a thread up to kLateTicks late catches up at once, a later
// one starts a new anchor). Stops when destroyed.
class TimerThread {
 public:
  static constexpr uint64_t kLateTicks = 3;

  explicit TimerThread(Timer& timer);
  ~TimerThread();
  TimerThread(const TimerThread&) = delete;
  TimerThread& operator=(const TimerThread&) = delete;
  // Waits for a tick in progress and ends the thread; idempotent.
  void stop();

 private:
  void run();

  Timer& timer_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace plat
