// headless: no window, no audio device; a virtual clock that advances 1/fps per presented frame.
#pragma once

#include <cstdint>

#include "../common/pc.h"

namespace plat {

class HeadlessHost : public Host {
 public:
  explicit HeadlessHost(int fps) : fps_(fps > 0 ? static_cast<uint64_t>(fps) : 35) {}
  void frame_shown() override;
  void idle() override;
  uint64_t frames() const { return frames_; }
  uint64_t fps() const { return fps_; }

 private:
  uint64_t fps_;
  uint64_t frames_ = 0;
};

// Runs every tick of the standard rate that falls due by `frames` / `fps` seconds.
void run_due_ticks(Timer& timer, uint64_t frames, uint64_t fps);

}  // namespace plat
