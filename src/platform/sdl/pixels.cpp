// pixels: one table lookup per pixel, so a frame costs no more than its 64000 bytes.
#include "pixels.h"

#include "../common/rgb.h"

namespace plat {

namespace {

uint32_t xrgb(uint8_t r, uint8_t g, uint8_t b) {
  return 0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
}

}  // namespace

void graphics_to_xrgb(const Video& video, uint32_t* out) {
  uint32_t lut[256];
  const auto& dac = video.palette();
  for (std::size_t i = 0; i < 256; ++i)
    lut[i] = xrgb(expand6(dac[3 * i]), expand6(dac[3 * i + 1]), expand6(dac[3 * i + 2]));
  const uint8_t* vram = video.memory();
  for (int i = 0; i < kGraphicsWidth * kGraphicsHeight; ++i) out[i] = lut[vram[i]];
}

void rgb_to_xrgb(const uint8_t* rgb, std::size_t count, uint32_t* out) {
  for (std::size_t i = 0; i < count; ++i) out[i] = xrgb(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
}

}  // namespace plat
