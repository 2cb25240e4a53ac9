// pacer: deadlines n / fps after the anchor, exact in nanoseconds.
#include "pacer.h"

namespace plat {

Pacer::Clock::time_point Pacer::due(uint64_t n) const {
  return anchor_ + std::chrono::nanoseconds(static_cast<int64_t>(n * 1000000000u / fps_));
}

Pacer::Clock::time_point Pacer::next(Clock::time_point now) {
  if (fps_ == 0) return now;
  if (anchored_) {
    ++n_;
    const Clock::time_point deadline = due(n_);
    if (now <= due(n_ + kLateFrames)) return deadline;
    ++late_restarts_;
  }
  anchored_ = true;
  anchor_ = now;
  n_ = 0;
  return now;
}

}  // namespace plat
