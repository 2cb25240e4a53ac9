// keyboard: the queue of scan codes behind the data port.
#include "keyboard.h"

namespace plat {

uint8_t Keyboard::port() const {
  std::lock_guard<std::mutex> hold(lock_);
  return port_;
}

uint8_t Keyboard::read() {
  std::lock_guard<std::mutex> hold(lock_);
  // The port moves on only after its code was read; an empty queue repeats the last one. After a
  // reset, events 0x1E and 0x9E read as 0x1E, 0x9E, 0x9E.
  if (read_ && !queued_.empty()) {
    port_ = queued_.front();
    queued_.pop_front();
  }
  read_ = true;
  return port_;
}

void Keyboard::key_event(uint8_t code) {
  std::lock_guard<std::mutex> hold(lock_);
  if (queued_.size() < kQueued) queued_.push_back(code);
}

void Keyboard::set(uint8_t code) {
  std::lock_guard<std::mutex> hold(lock_);
  queued_.clear();
  port_ = code;
  // Keeps a queued key from replacing this code before its first read.
  read_ = false;
}

void Keyboard::reset() {
  std::lock_guard<std::mutex> hold(lock_);
  queued_.clear();
  port_ = 0;
  read_ = true;
}

}  // namespace plat
