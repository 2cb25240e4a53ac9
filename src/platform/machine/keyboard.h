// keyboard: the keyboard controller's data port (60h) and the scan codes queued behind it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

namespace plat {

// Key events are queued, so that every code the keyboard sends is what the port reads for at
// least one read by the demo, in order, however quickly a key goes down and up again (or while
// the run is paused). Reads come from the main flow; live keys from the window's events (main
// flow); scripted keys of the final wait from the ticking thread.
class Keyboard {
 public:
  static constexpr std::size_t kQueued = 64;  // codes not yet read beyond this are dropped

  // What the port shows now, without reading it.
  uint8_t port() const;
  // The demo's read: once the code shown has been read, the next code that came is shown.
  uint8_t read();
  // A code from the keyboard, after those not yet read.
  void key_event(uint8_t code);
  // The port reads `code` from now on, whatever came before it (a scripted key).
  void set(uint8_t code);
  // No key waiting; the port reads 0.
  void reset();

 private:
  mutable std::mutex lock_;
  std::deque<uint8_t> queued_;
  uint8_t port_ = 0;
  bool read_ = true;  // the code shown has been read at least once (or needs no read)
};

}  // namespace plat
