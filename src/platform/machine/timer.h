// timer: the timer interrupt: vector 8 and the dispatch of each tick of the standard rate.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "../platform.h"

namespace plat {

constexpr uint64_t kPitHz = 1193182;     // the timer's input clock
constexpr uint64_t kPitDivisor = 65536;  // the standard rate: 1193182 / 65536 ticks per second
constexpr double kTickSeconds = static_cast<double>(kPitDivisor) / kPitHz;  // one tick, about 54.9 ms

// The sample frame at `rate` at which tick k falls: k * 65536 * rate / 1193182, rounded down; a
// 128-bit product, so exact for any k, with no drift from accumulated fractions.
inline uint64_t tick_position(uint64_t tick, int rate) {
  const unsigned __int128 p = static_cast<unsigned __int128>(tick) * kPitDivisor * static_cast<uint64_t>(rate);
  return static_cast<uint64_t>(p / kPitHz);
}

// A tick runs under lock(), so replacing the vector waits for any tick in progress.
//
// Threads: tick() is called by whatever drives the clock: the audio device's callback in a window
// run (its thread), a timer thread when there is no device, the main flow headless and in tests.
// before_tick and the after-tick listener run on that thread, inside the tick. The vector is read
// and replaced from the main flow (playsong, stopsong).
class Timer {
 public:
  // Called after each tick's handler with the tick's number; given once, by the timer's owner.
  using TickListener = std::function<void(uint64_t tick)>;

  explicit Timer(TickListener after_tick = {}) : after_tick_(std::move(after_tick)) {}
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  Handler vector() const { return vector_.load(); }
  void set_vector(Handler handler);
  bool installed() const { return vector_.load() != &system_clock; }
  void tick();  // one tick of the standard rate
  // While paused (the player's P) ticks are ignored: the song's clock stands still.
  void set_paused(bool paused) { paused_.store(paused); }
  uint64_t ticks() const { return ticks_.load(); }
  // Ticks since a program handler was installed; frozen at its removal.
  uint32_t ticks_since_install() const { return since_install_.load(); }
  std::mutex& lock() { return lock_; }
  // Runs before each tick's handler (to render audio up to the tick's moment); set under lock().
  std::function<void(uint64_t tick)> before_tick;
  // Back to the start: the system's handler, no ticks, not paused, no before_tick.
  void reset();
  static void system_clock();  // the handler found in vector 8: the system's clock

 private:
  std::atomic<Handler> vector_{&system_clock};
  std::atomic<uint64_t> ticks_{0};
  std::atomic<uint32_t> since_install_{0};
  std::atomic<bool> paused_{false};
  std::mutex lock_;
  const TickListener after_tick_;
};

}  // namespace plat
