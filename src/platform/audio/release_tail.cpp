// release_tail: the tail's end by silence or by its cap, and the fade at the cap.
#include "release_tail.h"

#include <cmath>
#include <cstdlib>

namespace plat {

namespace {

// Judges the tail frame by frame, with both counters carried across calls, so block sizes don't
// matter. A frame is faded first and tested for quiet afterwards, and one loud frame restarts the
// quiet count.
uint64_t frames_in(int milliseconds, int rate) {
  return static_cast<uint64_t>(milliseconds) * static_cast<uint64_t>(rate) / 1000;
}

bool frame_quiet(const int16_t* frame) {
  for (int c = 0; c < ReleaseTail::kChannels; ++c) {
    if (std::abs(int{frame[c]}) > ReleaseTail::kQuietLevel) return false;
  }
  return true;
}

}  // namespace

ReleaseTail::ReleaseTail(int rate)
    : longest_(static_cast<uint64_t>(rate) * kTailSeconds),
      fade_(frames_in(kTailFadeMilliseconds, rate)),
      quiet_(frames_in(kQuietMilliseconds, rate)) {}

std::size_t ReleaseTail::keep(int16_t* frames, std::size_t count) {
  if (finished_) return 0;
  for (std::size_t i = 0; i < count; ++i) {
    // A block that ends exactly on the cap leaves finished_ false; the next non-empty call sets it
    // and keeps nothing.
    if (frames_ >= longest_) {
      finished_ = true;
      return i;
    }
    int16_t* frame = frames + i * kChannels;
    // At rate 48000 fade_ is 2400: left 2400 passes unchanged, 1200 is halved, 0 is silenced.
    const uint64_t left = longest_ - 1 - frames_;  // 0 at the tail's last frame
    if (left < fade_) {
      const double gain = static_cast<double>(left) / static_cast<double>(fade_);
      for (int c = 0; c < kChannels; ++c) frame[c] = static_cast<int16_t>(std::lround(frame[c] * gain));
    }
    ++frames_;
    quiet_frames_ = frame_quiet(frame) ? quiet_frames_ + 1 : 0;
    if (quiet_frames_ >= quiet_) {
      finished_ = true;
      return i + 1;
    }
  }
  return count;
}

}  // namespace plat
