// overlay: what a live host shows over the picture: the status panel and the help screen, as small ARGB images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../common/timeline.h"
#include "keys.h"

namespace plat {

struct OverlayImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;  // rows top first; white glyphs on a translucent black panel
};

// The panels' ground: the status panel lets the picture show through, the help screen less so.
constexpr uint32_t kStatusGround = 0xA0000000;  // black, about 60 % opaque
constexpr uint32_t kHelpGround = 0xD0000000;    // about 80 %

// Lines of printable ASCII (others drawn as blanks) in the console font, one below the other, with a
// margin of 4 pixels around them, on `ground`; no lines, no image.
OverlayImage render_panel(const std::vector<std::string>& lines, uint32_t ground = kStatusGround);

// The help screen's lines: `title`, then the keys in two aligned columns.
std::vector<std::string> help_lines(const std::vector<KeyHelp>& keys,
                                    const std::string& title = "flamecube: keys in the window");

// What the status panel in the corner shows now.
struct Status {
  std::string notice;    // a passing message (volume, mute, screenshot); "" none
  bool hint = false;     // the first seconds' "F1 help"
  bool details = false;  // Tab: the scene, frame, frame rate and song step
  std::string stage;     // "", "picture", "object" or "wait"
  uint32_t frame = 0;
  double fps = 0;
  int song_step = -1;  // < 0 while no song plays
  bool paused = false;
  bool looping = false;
  bool no_sound = false;              // there is no sound device
  bool no_sound_hint = false;         // ... and the first seconds say so
  std::vector<std::string> timeline;  // the details' timeline (timeline_lines)
};

// The run's timeline as two lines: its scenes as segments as long as they last (the picture
// scene '-', the object scene '=', the credits '.') with the place marked '#', and the place's
// moment against the run's length ("0:42.3 / 1:33.5").
std::vector<std::string> timeline_lines(const Timeline& timeline, const Place& place);

// The status panel's lines, top to bottom: the notice, the hint, the details, "paused"; none when
// there is nothing to show.
std::vector<std::string> status_lines(const Status& status);

}  // namespace plat
