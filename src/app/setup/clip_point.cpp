// clip_point: seconds as an exact fraction, places by name, both resolved against the whole run.
#include "clip_point.h"

#include <cctype>
#include <cstdio>

namespace app {

namespace {

// Reads a moment of the run from text and finds the place it names. Parsing needs no timeline: it
// tries "stage:number" first, then seconds, which stay an exact fraction. Resolving checks the
// place against the run, or converts the fraction to the timeline's units, and words the error
// when the moment lies outside.
constexpr int kMostFractionDigits = 9;

bool digits(const std::string& s, uint64_t limit, uint64_t& out) {
  // Twelve digits keep v below 10^12, so the sum cannot overflow before the limit is tested.
  if (s.empty() || s.size() > 12) return false;
  uint64_t v = 0;
  for (const char c : s) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > limit) return false;
  out = v;
  return true;
}

// "S", "S.F", "M:SS", "M:SS.F" as a fraction of seconds.
bool parse_seconds(const std::string& text, ClipPoint& point) {
  std::string whole = text;
  std::string fraction;
  if (const auto dot = text.find('.'); dot != std::string::npos) {
    whole = text.substr(0, dot);
    fraction = text.substr(dot + 1);
    if (fraction.empty() || fraction.size() > kMostFractionDigits) return false;
  }
  uint64_t seconds = 0;
  if (const auto colon = whole.find(':'); colon != std::string::npos) {
    uint64_t minutes = 0;
    uint64_t s = 0;
    // Seconds after a colon take exactly two digits up to 59: "1:15" is 75 seconds, "1:5" and
    // "1:75" are refused.
    if (whole.size() - colon - 1 != 2) return false;
    if (!digits(whole.substr(0, colon), 100000, minutes) || !digits(whole.substr(colon + 1), 59, s)) return false;
    seconds = minutes * 60 + s;
  } else if (!digits(whole, 6000000, seconds)) {
    return false;
  }
  uint64_t f = 0;
  uint64_t denominator = 1;
  if (!fraction.empty() && !digits(fraction, UINT64_MAX, f)) return false;
  for (std::size_t i = 0; i < fraction.size(); ++i) denominator *= 10;
  point.place.reset();
  // "1:15.5" has seconds 75, f 5 and denominator 10, giving 755/10. Nine fraction digits at most
  // keep the numerator near 6 * 10^15, well within 64 bits.
  point.numerator = seconds * denominator + f;
  point.denominator = denominator;
  return true;
}

std::string clock_text(double seconds) {
  // Cuts to tenths instead of rounding: 75.58 becomes 755 tenths and prints as "1:15.5".
  const auto tenths = static_cast<long>(seconds * 10);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld.%ld", tenths / 600, tenths / 10 % 60, tenths % 10);
  return text;
}

// What a stage of the run holds, for a message.
std::string extent(const plat::Timeline& t, plat::Place::Stage stage) {
  const plat::Timeline::Shape& s = t.shape();
  const uint64_t frames = stage == plat::Place::Stage::picture ? s.picture_frames : s.object_frames;
  if (stage == plat::Place::Stage::wait) return "the final wait has ticks 0 to " + std::to_string(s.wait_ticks);
  const std::string scene = std::string("the ") + plat::stage_name(stage) + " scene";
  // Must come before the last line, where frames - 1 would wrap for an empty scene.
  if (frames == 0) return "this run has no " + std::string(plat::stage_name(stage)) + " scene";
  return scene + " has frames 0 to " + std::to_string(frames - 1);
}

}  // namespace

bool parse_clip_point(const std::string& text, ClipPoint& point) {
  if (const auto colon = text.find(':'); colon != std::string::npos) {
    // A prefix that is no stage, as in "1:15", falls through to minutes and seconds; after a stage
    // name a bad number fails at once.
    if (const std::optional<plat::Place::Stage> stage = plat::stage_of(text.substr(0, colon))) {
      uint64_t at = 0;
      if (!digits(text.substr(colon + 1), UINT32_MAX, at)) return false;
      point.place = plat::Place{*stage, static_cast<uint32_t>(at)};
      return true;
    }
  }
  return parse_seconds(text, point);
}

bool resolve_clip_point(const ClipPoint& point, const plat::Timeline& timeline, const char* option, plat::Place& place,
                        std::string& error) {
  if (point.place) {
    if (!timeline.contains(*point.place)) {
      error = std::string(option) + " " + plat::place_text(*point.place) + ": " + extent(timeline, point.place->stage);
      return false;
    }
    place = *point.place;
    return true;
  }
  // The product can exceed 64 bits, so it is formed in 128 and only then divided, rounding down to
  // a whole unit.
  const unsigned __int128 u =
      static_cast<unsigned __int128>(point.numerator) * timeline.units_per_second() / point.denominator;
  // The end itself is already outside the run.
  if (u >= timeline.end_units(timeline.last())) {
    error = std::string(option) + ": the run lasts " + clock_text(timeline.length_seconds());
    return false;
  }
  place = timeline.at_units(static_cast<uint64_t>(u));
  return true;
}

}  // namespace app
