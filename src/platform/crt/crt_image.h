// crt_image: the screen with the look drawn whole into an RGB image, for the captures and screenshots.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "../machine/textscreen.h"
#include "../machine/video.h"
#include "crt_scaler.h"

namespace plat::crt {

// The screen as an indexed frame with XRGB8888 colours: the graphics mode's 320 × 200 frame with its
// colour registers, or the text screen's 640 × 400 glyphs in its 16 colours.
struct ScreenFrame {
  std::vector<uint8_t> pixels;
  int width = 0;
  int height = 0;
  std::array<uint32_t, 256> palette{};
  IndexedFrame view() const { return {pixels.data(), width, height, palette.data()}; }
};
ScreenFrame graphics_frame(const Video& video);
ScreenFrame text_frame(const TextScreen& text, bool cursor_on);

// Draws frames with the look into RGB888 images, keeping its scaler between them.
class CrtImage {
 public:
  // `frame` with the look at `size` (400 × rows tall, any width): size.w × size.h RGB888 pixels.
  const std::vector<uint8_t>& draw(const IndexedFrame& frame, Mask mask, Size size);

 private:
  CrtScaler scaler_;
  std::vector<uint32_t> xrgb_;
  std::vector<uint8_t> rgb_;
};

// The size of the captures with the look: 3 rows a line, 1600 by 1200.
constexpr Size kCaptureSize{1600, 1200};

}  // namespace plat::crt
