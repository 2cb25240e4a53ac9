// timeline: places to moments and back, in exact units of the frame rate times the timer's clock.
#include "timeline.h"

#include <algorithm>
#include <cmath>

#include "../machine/timer.h"
#include "../platform.h"
#include "run_state.h"

namespace plat {

std::optional<Place> place_of(const RunState& run, uint64_t ticks) {
  const std::optional<Place::Stage> stage = stage_of(run.stage());
  if (!stage) return std::nullopt;
  if (*stage != Place::Stage::wait) return Place{*stage, run.frame()};
  const int64_t start = run.wait_start_tick();
  // The comparison comes before the subtraction because that is unsigned and would wrap: with the
  // wait begun at tick 500, tick 540 gives place 40, and tick 500 or earlier gives 0.
  return Place{*stage, static_cast<uint32_t>(start >= 0 && ticks > static_cast<uint64_t>(start) ? ticks - start : 0)};
}

bool drawn_for(const RunState& run, const std::optional<Place>& target) {
  return !target || target->stage != Place::Stage::wait || run.stage() == kStageWait;
}

const char* stage_name(Place::Stage stage) {
  switch (stage) {
    case Place::Stage::picture:
      return kStagePicture;
    case Place::Stage::object:
      return kStageObject;
    case Place::Stage::wait:
      break;
  }
  return kStageWait;
}

std::optional<Place::Stage> stage_of(const std::string& name) {
  // Searches through stage_name(), so the two directions cannot disagree about a name.
  for (const Place::Stage stage : {Place::Stage::picture, Place::Stage::object, Place::Stage::wait}) {
    if (name == stage_name(stage)) return stage;
  }
  return std::nullopt;
}

std::string place_text(const Place& place) {
  return std::string(stage_name(place.stage)) + ":" + std::to_string(place.at);
}

// At least one frame a second, since the rate is a divisor in units_per_second() and at_units().
Timeline::Timeline(const Shape& shape) : shape_(shape) { shape_.fps = std::max(shape_.fps, 1); }

uint64_t Timeline::ticks_by_frames(uint64_t frames, int fps) {
  // Tick t is due once t * 65536 / 1193182 s is no later than frames / fps.
  return frames * kPitHz / (kPitDivisor * static_cast<uint64_t>(std::max(fps, 1)));
}

bool Timeline::contains(const Place& place) const {
  switch (place.stage) {
    case Place::Stage::picture:
      return place.at < shape_.picture_frames;
    case Place::Stage::object:
      return place.at < shape_.object_frames;
    case Place::Stage::wait:
      break;
  }
  // Inclusive, unlike the scenes: `wait_ticks` is itself the last place, so even a wait of 0 ticks
  // has place 0.
  return place.at <= shape_.wait_ticks;
}

Place Timeline::first() const {
  if (shape_.picture_frames > 0) return {Place::Stage::picture, 0};
  if (shape_.object_frames > 0) return {Place::Stage::object, 0};
  return {Place::Stage::wait, 0};
}

Place Timeline::last() const { return {Place::Stage::wait, static_cast<uint32_t>(shape_.wait_ticks)}; }

std::optional<Place> Timeline::after(const Place& place) const {
  if (!contains(place) || place == last()) return std::nullopt;
  Place next{place.stage, place.at + 1};
  if (contains(next)) return next;
  // A scene without frames is skipped: with 10 picture frames and no object frames, picture:9 is
  // followed by wait:0.
  if (place.stage == Place::Stage::picture && shape_.object_frames > 0) return Place{Place::Stage::object, 0};
  return Place{Place::Stage::wait, 0};
}

std::optional<Place> Timeline::before(const Place& place) const {
  if (!contains(place) || place == first()) return std::nullopt;
  if (place.at > 0) return Place{place.stage, place.at - 1};
  if (place.stage == Place::Stage::wait && shape_.object_frames > 0)
    return Place{Place::Stage::object, shape_.object_frames - 1};
  // The subtraction cannot wrap: with no picture frames, the place that reaches this line would
  // have been first() and already returned.
  return Place{Place::Stage::picture, shape_.picture_frames - 1};
}

uint64_t Timeline::frame_index(const Place& place) const {
  switch (place.stage) {
    case Place::Stage::picture:
      return place.at;
    case Place::Stage::object:
      return shape_.picture_frames + uint64_t{place.at};
    case Place::Stage::wait:
      break;
  }
  return frames();
}

uint64_t Timeline::units_per_second() const { return static_cast<uint64_t>(shape_.fps) * kPitHz; }

uint64_t Timeline::units(const Place& place) const {
  // In these units a frame lasts kPitHz and a tick kPitDivisor * fps. The wait's place 0 begins
  // when the last frame ends, usually between two ticks, so it is counted in frames; later places
  // fall exactly on ticks.
  if (place.stage != Place::Stage::wait || place.at == 0) return frame_index(place) * kPitHz;
  return (wait_start_tick() + place.at) * kPitDivisor * static_cast<uint64_t>(shape_.fps);
}

uint64_t Timeline::end_units(const Place& place) const {
  if (const std::optional<Place> next = after(place)) return units(*next);
  // The last place has no successor, so it is given the time up to the tick that would follow.
  return (wait_start_tick() + place.at + 1) * kPitDivisor * static_cast<uint64_t>(shape_.fps);
}

double Timeline::seconds(const Place& place) const {
  return static_cast<double>(units(place)) / static_cast<double>(units_per_second());
}

uint64_t Timeline::sample(uint64_t units, int rate) const {
  // Units times a sample rate can outgrow 64 bits, so the product is formed in 128 before the
  // division brings it down.
  const unsigned __int128 p = static_cast<unsigned __int128>(units) * static_cast<uint64_t>(rate);
  return static_cast<uint64_t>(p / units_per_second());
}

Place Timeline::at_units(uint64_t u) const {
  const uint64_t frame = u / kPitHz;
  if (frame < shape_.picture_frames) return {Place::Stage::picture, static_cast<uint32_t>(frame)};
  if (frame < frames()) return {Place::Stage::object, static_cast<uint32_t>(frame - shape_.picture_frames)};
  // Past the scenes the moment is counted in ticks instead. After 35 frames at 35 fps, 42000000
  // units is still tick 18, the start tick, so the place is wait:0; wait:1 comes at tick 19, or
  // 43581440 units.
  const uint64_t tick = u / (kPitDivisor * static_cast<uint64_t>(shape_.fps));
  const uint64_t start = wait_start_tick();
  const uint64_t n = tick > start ? std::min(tick - start, shape_.wait_ticks) : 0;
  return {Place::Stage::wait, static_cast<uint32_t>(n)};
}

Place Timeline::moved(const Place& place, double seconds) const {
  const double u = static_cast<double>(units(place)) + seconds * static_cast<double>(units_per_second());
  // Negative moments become 0 before the unsigned conversion, and at_units() clamps the far end.
  // Rounding to the nearest unit keeps a small floating-point error from landing just short of a
  // boundary, in the place before.
  return at_units(u <= 0 ? 0 : static_cast<uint64_t>(std::llround(u)));
}

double Timeline::length_seconds() const {
  return static_cast<double>(end_units(last())) / static_cast<double>(units_per_second());
}

}  // namespace plat
