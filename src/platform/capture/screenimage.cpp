// screenimage: screen copies, the text cursor's blink, and their RGB.
#include "screenimage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "../common/rgb.h"

namespace plat {

namespace {

constexpr double kRefreshHz = 60.0;
constexpr int kBlinkRefreshes = 16;

}  // namespace

bool cursor_blink_on(double seconds) {
  const auto phase = static_cast<int64_t>(std::floor(seconds * kRefreshHz / kBlinkRefreshes));
  return phase % 2 == 0;
}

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
    text_to_rgb(console, cursor_blink_on(at - text_since), rgb.data());
  } else {
    graphics_to_rgb(video, rgb.data());
  }
}

bool same_text(const TextScreen& a, const TextScreen& b) {
  if (a.cursor_row() != b.cursor_row() || a.cursor_col() != b.cursor_col() || a.cursor_shape() != b.cursor_shape() ||
      a.color() != b.color())
    return false;
  for (int row = 0; row < kTextRows; ++row)
    for (int col = 0; col < kTextCols; ++col)
      if (a.at(row, col).ch != b.at(row, col).ch || a.at(row, col).attr != b.at(row, col).attr) return false;
  return true;
}

}  // namespace plat
