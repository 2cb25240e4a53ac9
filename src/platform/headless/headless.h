// headless: no window, no audio device; a virtual clock that advances 1/fps per presented frame.
#pragma once

#include <cstdint>

#include "../common/host.h"
#include "../common/screen_shape.h"
#include "../machine/timer.h"

namespace plat {

class HeadlessHost : public Host {
 public:
  // Runs the ticks of `timer` as the frames pass.
  HeadlessHost(int fps, Timer& timer) : fps_(fps > 0 ? static_cast<uint64_t>(fps) : kStandardFps), timer_(timer) {}
  void frame_shown() override;
  void idle() override;
  uint64_t frames() const { return frames_; }
  uint64_t fps() const { return fps_; }

 private:
  uint64_t fps_;
  Timer& timer_;
  uint64_t frames_ = 0;
};

// Runs every tick of the standard rate that falls due by `frames` / `fps` seconds.
void run_due_ticks(Timer& timer, uint64_t frames, uint64_t fps);

}  // namespace plat
