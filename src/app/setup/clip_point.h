// clip_point: a moment as --from and --to name it, and the place of the whole run it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "../../platform/common/timeline.h"

namespace app {

// A moment as --from and --to name it: a place ("object:1000", "wait:40") or seconds of the run
// ("75", "1:15", "1:15.5"), kept exactly as a fraction.
struct ClipPoint {
  std::optional<plat::Place> place;
  uint64_t numerator = 0;  // seconds = numerator / denominator
  uint64_t denominator = 1;
};

// false for anything but those forms.
bool parse_clip_point(const std::string& text, ClipPoint& point);
// The place a point names in `timeline` (seconds: the place shown then); false with one line in
// `error` when the run has no such place.
bool resolve_clip_point(const ClipPoint& point, const plat::Timeline& timeline, const char* option, plat::Place& place,
                        std::string& error);

}  // namespace app
