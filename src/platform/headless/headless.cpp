// headless: time moves by whole frames, and in the final wait from tick to tick.
#include "headless.h"

#include "../common/stop.h"

namespace plat {

void run_due_ticks(Timer& timer, uint64_t frames, uint64_t fps) {
  // Tick k falls at k * 65536 / 1193182 s; it is due once that is no later than frames / fps.
  while ((timer.ticks() + 1) * kPitDivisor * fps <= frames * kPitHz) timer.tick();
}

void HeadlessHost::frame_shown() {
  honour_stop();  // Ctrl+C or SIGTERM: the run ends here, between two frames
  ++frames_;
  run_due_ticks(timer_, frames_, fps_);
}

void HeadlessHost::idle() {
  honour_stop();
  timer_.tick();
}

}  // namespace plat
