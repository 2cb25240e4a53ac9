// whole_run: the whole run's timeline from the demo's schedule, and its chip writes from the music alone.
#include "whole_run.h"

#include <algorithm>

#include "../../demo/musik2.h"
#include "../../demo/scenes.h"
#include "../../platform/headless/headless.h"
#include "run_setup.h"

namespace app {

namespace {

constexpr uint64_t kTicksPerStep = demo::kTicksPerStep;
constexpr uint64_t kStepsPerHalf = demo::kStepsPerHalf;  // the wait ends after the first step of either half

}  // namespace

uint64_t wait_end_tick(uint64_t installed, uint64_t wait_start) {
  const uint64_t steps = wait_start > installed ? (wait_start - installed) / kTicksPerStep : 0;
  if (steps % kStepsPerHalf == 1) return std::max(wait_start, installed);
  const uint64_t next = steps + (kStepsPerHalf + 1 - steps % kStepsPerHalf) % kStepsPerHalf;
  return installed + kTicksPerStep * next;
}

plat::Timeline whole_run_timeline(const Options& o) {
  plat::Timeline::Shape shape;
  shape.fps = o.fps > 0 ? o.fps : plat::kStandardFps;
  shape.picture_frames = plays_picture(o) ? demo::kPictureFrames : 0;
  shape.object_frames = plays_object(o) ? demo::kObjectFrames : 0;
  // The song starts when the picture scene ends, and the wait ends on the song's position.
  const uint64_t installed = plat::Timeline::ticks_by_frames(shape.picture_frames, shape.fps);
  const uint64_t wait_start =
      plat::Timeline::ticks_by_frames(uint64_t{shape.picture_frames} + shape.object_frames, shape.fps);
  shape.wait_ticks = wait_end_tick(installed, wait_start) - wait_start;
  return plat::Timeline(shape);
}

std::vector<plat::OplWrite> whole_run_writes(const std::vector<uint8_t>& song, const plat::Timeline& timeline,
                                             plat::Pc& pc) {
  pc.reset();
  demo::reset_state();
  std::vector<plat::OplWrite> writes;
  pc.machine.opl.add_listener([&writes](const plat::OplWrite& w) { writes.push_back(w); });
  plat::Timer& timer = pc.machine.timer;
  const auto fps = static_cast<uint64_t>(timeline.fps());
  // The run's order: the picture scene, the song's start, the object scene, then the final wait.
  plat::run_due_ticks(timer, timeline.shape().picture_frames, fps);
  if (!song.empty()) {
    demo::loadsong(song.data(), song.size());
  } else {
    demo::makesong();
  }
  demo::playsong();
  plat::run_due_ticks(timer, timeline.frames(), fps);
  while (timer.ticks() < timeline.wait_start_tick() + timeline.shape().wait_ticks) timer.tick();
  demo::stopsong();
  pc.reset();
  demo::reset_state();
  return writes;
}

}  // namespace app
