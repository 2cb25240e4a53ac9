// render: the fire-and-plasma palette of the object scene and the blue-to-white one of the picture scene.
#include "../mcga.h"
#include "../render.h"

namespace demo {

void pal() {
  // Black to red, red to yellow, yellow back to red, red fading to dark red. Entry 255 is left alone.
  for (int i = 0; i < 64; ++i) setpal(static_cast<uint8_t>(i), static_cast<uint8_t>(i * 63 / 64), 0, 0);
  for (int i = 64; i < 112; ++i) setpal(static_cast<uint8_t>(i), 63, static_cast<uint8_t>((i - 64) * 63 / 48), 0);
  for (int i = 112; i < 208; ++i)
    setpal(static_cast<uint8_t>(i), 63, static_cast<uint8_t>(63 - (i - 112) * 63 / 96), 0);
  for (int i = 208; i < 255; ++i) setpal(static_cast<uint8_t>(i), static_cast<uint8_t>(63 - (i - 208) * 63 / 48), 0, 0);
}

Colour6 pal2_colour(uint8_t index) {
  // Black to blue in the lower half, blue whitening in the upper half.
  const auto a = static_cast<uint8_t>((index & 127) * 63 / 128);
  if (index < 128) return {0, 0, a};
  return {a, a, 63};
}

void pal2() {
  for (int i = 0; i < 256; ++i) {
    const Colour6 c = pal2_colour(static_cast<uint8_t>(i));
    setpal(static_cast<uint8_t>(i), c.r, c.g, c.b);
  }
}

}  // namespace demo
