// pacer: the moments at which frames are shown, by absolute deadlines from an anchor.
#pragma once

#include <chrono>
#include <cstdint>

namespace plat {

// Frame n after the anchor is due at anchor + n / fps, so sleeping to each deadline never
// accumulates error. A frame more than kLateFrames behind (a stall, a pause) starts a new anchor
// instead of rushing to catch up.
class Pacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kLateFrames = 3;

  explicit Pacer(int fps) : fps_(fps > 0 ? static_cast<uint64_t>(fps) : 0) {}
  bool paced() const { return fps_ != 0; }
  // The deadline of the next frame, given the time now; the first frame is due at once.
  Clock::time_point next(Clock::time_point now);
  // The next frame is due at once and anchors the ones after it (after a pause).
  void reanchor() { anchored_ = false; }
  // How many times the schedule was given up because a frame came too late.
  uint64_t reanchors() const { return late_restarts_; }

 private:
  Clock::time_point due(uint64_t n) const;

  uint64_t fps_;
  bool anchored_ = false;
  Clock::time_point anchor_{};
  uint64_t n_ = 0;
  uint64_t late_restarts_ = 0;
};

}  // namespace plat
