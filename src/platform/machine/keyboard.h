// keyboard: the keyboard controller's data port (60h): the last scan code received.
#pragma once

#include <atomic>
#include <cstdint>

namespace plat {

// Read by the demo on the main flow; keys arrive from the window's events (main flow) and from
// scripted keys, which the final wait's ticks deliver on the ticking thread.
class Keyboard {
 public:
  uint8_t port() const { return port_.load(); }
  void key_event(uint8_t code) { port_.store(code); }
  void reset() { port_.store(0); }

 private:
  std::atomic<uint8_t> port_{0};
};

}  // namespace plat
