// crt_image: the screen's two modes as indexed frames, and the look into RGB rows.
#include "crt_image.h"

#include "../common/rgb.h"

namespace plat::crt {

namespace {

uint32_t xrgb(uint8_t r, uint8_t g, uint8_t b) { return uint32_t{r} << 16 | uint32_t{g} << 8 | b; }

}  // namespace

ScreenFrame graphics_frame(const Video& video) {
  ScreenFrame f;
  f.width = kGraphicsWidth;
  f.height = kGraphicsHeight;
  // The pixels are copied, so the frame keeps its picture when the video memory changes later; 320
  // × 200 reads 64000 bytes.
  f.pixels.assign(video.memory(), video.memory() + static_cast<std::size_t>(f.width) * f.height);
  const auto& dac = video.palette();
  // Each colour takes three consecutive register bytes, so colour 255 reads bytes 765 to 767.
  for (std::size_t i = 0; i < f.palette.size(); ++i)
    f.palette[i] = xrgb(expand6(dac[3 * i]), expand6(dac[3 * i + 1]), expand6(dac[3 * i + 2]));
  return f;
}

ScreenFrame text_frame(const TextScreen& text, bool cursor_on) {
  ScreenFrame f;
  f.width = kTextPixelWidth;
  f.height = kTextPixelHeight;
  f.pixels.resize(static_cast<std::size_t>(f.width) * f.height);
  text_to_indices(text, cursor_on, f.pixels.data());
  // Only the first 16 colours are set; the other 240 keep the 0 they were initialised with.
  for (std::size_t i = 0; i < 16; ++i) f.palette[i] = xrgb(kTextPalette[i][0], kTextPalette[i][1], kTextPalette[i][2]);
  return f;
}

// The result refers to this object's own buffer, which the next call overwrites: copy it to keep
// an image.
const std::vector<uint8_t>& CrtImage::draw(const IndexedFrame& frame, Mask mask, Size size) {
  const auto count = static_cast<std::size_t>(size.w) * static_cast<std::size_t>(size.h);
  xrgb_.resize(count);
  rgb_.resize(count * 3);
  // The pitch is in bytes, four a pixel: 6400 for a width of 1600.
  scaler_.draw(frame, mask, size, xrgb_.data(), static_cast<std::ptrdiff_t>(size.w) * 4);
  // Shifting the value, not copying its bytes, puts red first whatever the machine's byte order:
  // 0x00AA5500 gives AA, 55, 00.
  for (std::size_t i = 0; i < count; ++i) {
    rgb_[3 * i] = static_cast<uint8_t>(xrgb_[i] >> 16);
    rgb_[3 * i + 1] = static_cast<uint8_t>(xrgb_[i] >> 8);
    rgb_[3 * i + 2] = static_cast<uint8_t>(xrgb_[i]);
  }
  return rgb_;
}

}  // namespace plat::crt
