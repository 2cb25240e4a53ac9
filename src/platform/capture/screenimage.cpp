// screenimage: screen copies and their RGB.
#include "screenimage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "../common/rgb.h"

namespace plat {

// Makes a copy of the graphics or text screen with its moment, then renders it on request through
// to_rgb(), where the `text` flag set by the maker picks the source and the size.
ScreenImage ScreenImage::graphics_of(const Video& video, double seconds) {
  ScreenImage image;
  image.seconds = seconds;
  image.video = video;
  return image;
}

ScreenImage ScreenImage::text_of(const TextScreen& console, double seconds, double since) {
  ScreenImage image;
  image.seconds = seconds;
  image.text = true;
  image.text_since = since;
  image.console = console;
  return image;
}

void ScreenImage::to_rgb(double at, std::vector<uint8_t>& rgb, int& width, int& height) const {
  width = text ? kTextPixelWidth : kGraphicsWidth;
  height = text ? kTextPixelHeight : kGraphicsHeight;
  rgb.resize(static_cast<std::size_t>(width) * height * 3);
  if (text) {
    // The blink phase counts from text_since, so one copy can give different images at different
    // moments.
    text_to_rgb(console, cursor_blink_on(std::chrono::duration<double>(at - text_since)), rgb.data());
  } else {
    graphics_to_rgb(video, rgb.data());
  }
}

}  // namespace plat
