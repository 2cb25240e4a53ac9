// timeline: the places of a whole run (its scenes' frames, the final wait's ticks) and their moments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace plat {

class RunState;

// A place in a run: frame `at` of a scene, or `at` ticks into the final wait (0: the wait's start).
struct Place {
  enum class Stage : uint8_t { picture, object, wait };
  Stage stage = Stage::picture;
  uint32_t at = 0;
  bool operator==(const Place&) const = default;
};

// The stage's name as the run state and the frame log name it (kStagePicture, ...).
const char* stage_name(Place::Stage stage);
// The stage of a name (kStagePicture, ...); none for anything else.
std::optional<Place::Stage> stage_of(const std::string& name);
// "picture:12", "object:1000", "wait:40".
std::string place_text(const Place& place);
// Where `run` is with the timer at `ticks`, when at one of its places (a scene's frame, or the
// ticks since the final wait began).
std::optional<Place> place_of(const RunState& run, uint64_t ticks);
// Whether what a frame of `run`'s scenes draws can be seen at `target`, the place a run played
// again unshown is making (none: the run is shown as it goes). Not when the target lies in the
// final wait, which shows the text screen alone. A place in a scene needs every frame before it:
// the fire's hidden margin past the work page is never cleared, so the object scene's first frames
// show heat the picture scene's melt left there.
bool drawn_for(const RunState& run, const std::optional<Place>& target);

// The whole run without Escape, as a virtual clock plays it: frame k of the run (counting the
// scenes' frames in order) is shown from k / fps seconds; the final wait begins when the last frame
// ends, and its place n >= 1 is the moment its tick n runs (tick t of the run falls at
// t * 65536 / 1193182 s). Time is counted exactly in units of 1 / (fps * 1193182) s.
class Timeline {
 public:
  struct Shape {
    int fps = 35;
    uint32_t picture_frames = 0;  // 0 when the run has no picture scene
    uint32_t object_frames = 0;
    uint64_t wait_ticks = 0;  // the final wait's last place
  };

  explicit Timeline(const Shape& shape);
  const Shape& shape() const { return shape_; }
  int fps() const { return shape_.fps; }

  // The ticks of the run that have run when `frames` frames have been shown (as the headless clock runs them).
  static uint64_t ticks_by_frames(uint64_t frames, int fps);
  uint64_t frames() const { return uint64_t{shape_.picture_frames} + shape_.object_frames; }
  uint64_t wait_start_tick() const { return ticks_by_frames(frames(), shape_.fps); }

  bool contains(const Place& place) const;
  Place first() const;
  Place last() const;
  // The place after or before, if the run has one.
  std::optional<Place> after(const Place& place) const;
  std::optional<Place> before(const Place& place) const;
  // The frame of the run a scene's place is (its index among every frame shown), or for the wait
  // the frames shown before it.
  uint64_t frame_index(const Place& place) const;

  // When a place begins, in units of 1 / (fps * 1193182) s.
  uint64_t units(const Place& place) const;
  // When it ends: where the place after it begins (the last place lasts until its next tick).
  uint64_t end_units(const Place& place) const;
  uint64_t units_per_second() const;
  double seconds(const Place& place) const;
  // The first sample frame at `rate` of a moment (rounded down).
  uint64_t sample(uint64_t units, int rate) const;
  // The place shown at a moment; the last place from its start on.
  Place at_units(uint64_t units) const;
  // The place `seconds` before (negative) or after this one, clamped to the run.
  Place moved(const Place& place, double seconds) const;
  // The run's length up to the end of its last place, in seconds.
  double length_seconds() const;

 private:
  Shape shape_;
};

}  // namespace plat
