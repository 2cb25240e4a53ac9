// screenimage: what the display shows at a moment, kept apart from the PC, as RGB.
#pragma once

#include <cstdint>
#include <vector>

#include "../machine/textscreen.h"
#include "../machine/video.h"

namespace plat {

// A copy of the screen: the graphics mode's frame memory and colours, or the text console.
struct ScreenImage {
  double seconds = 0.0;  // the moment on the run's timeline from which the display shows it
  bool text = false;
  double text_since = 0.0;  // text: when the text mode was set (the cursor blinks from there)
  Video video;
  TextScreen console;

  static ScreenImage graphics_of(const Video& video, double seconds);
  static ScreenImage text_of(const TextScreen& console, double seconds, double since);
  // The image as RGB888 (320 by 200, or 640 by 400 for text) at the moment `seconds`.
  void to_rgb(double seconds, std::vector<uint8_t>& rgb, int& width, int& height) const;
};

}  // namespace plat
