// overlay: the Tab panel's line of text as a small ARGB image in the console font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct OverlayImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;  // rows top first; white glyphs on a translucent black panel
};

// One line of printable ASCII (others drawn as blanks), with a margin of 4 pixels around it.
OverlayImage render_overlay(const std::string& line);

// The panel's text: the scene, its frame and frame rate (not in the final wait), the song step
// (none while no song plays, song_step < 0) and whether the run is paused.
std::string overlay_line(const std::string& stage, uint32_t frame, double fps, int song_step, bool paused);

}  // namespace plat
