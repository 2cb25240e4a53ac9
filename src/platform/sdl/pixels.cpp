// pixels: the colour registers and the text colours as pixel values, looked up once per frame.
#include "pixels.h"

#include "../common/rgb.h"

namespace plat {

namespace {

uint32_t xrgb(uint8_t r, uint8_t g, uint8_t b) {
  return 0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
}

}  // namespace

void graphics_palette(const Video& video, Palette& out) {
  const auto& dac = video.palette();
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = xrgb(expand6(dac[3 * i]), expand6(dac[3 * i + 1]), expand6(dac[3 * i + 2]));
}

void text_palette(Palette& out) {
  out.fill(xrgb(0, 0, 0));
  for (std::size_t i = 0; i < 16; ++i) out[i] = xrgb(kTextPalette[i][0], kTextPalette[i][1], kTextPalette[i][2]);
}

}  // namespace plat
