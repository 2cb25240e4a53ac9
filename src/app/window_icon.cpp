// window_icon: the emblem cut from the picture, averaged down onto the icon's square.
#include "window_icon.h"

#include <algorithm>

#include "../demo/scenes.h"
#include "../platform/common/rgb.h"

namespace app {

namespace {

// Where the ring and star lie in the picture's bytes (rows of 320, stored bottom row first); the
// lettering begins on the row above.
constexpr int kStride = 320;
constexpr int kLeft = 34;
constexpr int kColumns = 101;
constexpr int kRows = 63;
constexpr double kPixelAspect = 1.2;  // a picture pixel's height over its width on the CRT

// The picture scene's colours: black to blue, then blue whitening; 0 is the empty ground.
void colour(uint8_t index, double* rgba) {
  const double c = plat::expand6(static_cast<uint8_t>((index & 127) * 63 / 128));
  rgba[0] = index < 128 ? 0 : c;
  rgba[1] = rgba[0];
  rgba[2] = index < 128 ? c : 255;
  rgba[3] = index == 0 ? 0 : 255;
}

}  // namespace

std::vector<uint8_t> window_icon(int size) {
  if (size < 1) return {};
  std::vector<uint8_t> icon(static_cast<std::size_t>(size) * size * 4, 0);
  // The emblem's shape on the CRT, fitted into the square.
  const double shape = kRows * kPixelAspect / kColumns;  // height over width
  const double w = shape <= 1 ? size : size / shape;
  const double h = shape <= 1 ? size * shape : size;
  const double left = (size - w) / 2;
  const double top = (size - h) / 2;
  constexpr int kSamples = 4;  // per icon pixel and direction
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      double sum[4] = {0, 0, 0, 0};
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          const double u = (x + (sx + 0.5) / kSamples - left) / w;
          const double v = (y + (sy + 0.5) / kSamples - top) / h;
          if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
          const int column = kLeft + static_cast<int>(u * kColumns);
          const int row = kRows - 1 - static_cast<int>(v * kRows);  // the picture is stored upside down
          double rgba[4];
          colour(demo::logo[row * kStride + column], rgba);
          // Colours weighted by their cover, so that the edge does not darken.
          for (int c = 0; c < 3; ++c) sum[c] += rgba[c] * rgba[3] / 255;
          sum[3] += rgba[3];
        }
      uint8_t* out = &icon[(static_cast<std::size_t>(y) * size + x) * 4];
      const double alpha = sum[3] / (kSamples * kSamples);
      for (int c = 0; c < 3; ++c)
        out[c] = static_cast<uint8_t>(sum[3] > 0 ? std::min(255.0, sum[c] * 255 / sum[3]) : 0);
      out[3] = static_cast<uint8_t>(alpha);
    }
  return icon;
}

}  // namespace app
