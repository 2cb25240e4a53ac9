// snapshot: renders the picture mesh at rest, as the picture scene's first frame draws it before the fire, to a PNG.
//
// Usage: snapshot OUT.png
//
// The 320 by 200 frame goes through the picture scene's palette and is enlarged with nearest
// neighbours to 1280 by 960: four times across and 4.8 times down, the shape of the CRT's pixels.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "demo/dbuffer.h"
#include "demo/mcga.h"
#include "demo/render.h"
#include "demo/scenes.h"
#include "platform/capture/png.h"
#include "platform/common/pc.h"
#include "platform/common/rgb.h"

namespace {

constexpr int kOutWidth = 1280;
constexpr int kOutHeight = 960;
constexpr int16_t kFirstAngle = 10;  // the centre's angle in the scene's first frame

// The picture scene's start and the drawing of its first frame, up to the fire.
void draw_first_frame() {
  demo::reset_state();
  demo::setup();
  demo::initdb();
  demo::graph_on();
  demo::clrpage(demo::plasma, 0);
  demo::makeraw();
  uint16_t cnt = 0;
  for (int16_t y = 0; y < 200; ++y)
    for (int16_t x = 0; x < 256; ++x) demo::plasma[cnt++] = demo::getpixel(x, y);
  demo::clrpage(demo::page1, 0);
  demo::clrpage(demo::page2, 0);
  demo::makebild();
  demo::pal2();
  demo::changevalues(kFirstAngle);
  demo::clearz();
  demo::drawbild();
  std::memcpy(plat::frame_memory(), demo::page2, demo::kPageBytes);
}

std::vector<uint8_t> enlarge(const std::vector<uint8_t>& rgb) {
  std::vector<uint8_t> out(static_cast<std::size_t>(kOutWidth) * kOutHeight * 3);
  for (int y = 0; y < kOutHeight; ++y) {
    const int sy = y * plat::kGraphicsHeight / kOutHeight;
    for (int x = 0; x < kOutWidth; ++x) {
      const int sx = x * plat::kGraphicsWidth / kOutWidth;
      std::memcpy(&out[(static_cast<std::size_t>(y) * kOutWidth + x) * 3],
                  &rgb[(static_cast<std::size_t>(sy) * plat::kGraphicsWidth + sx) * 3], 3);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: snapshot OUT.png\n");
    return 2;
  }
  plat::pc().reset();
  draw_first_frame();
  std::vector<uint8_t> rgb(static_cast<std::size_t>(plat::kGraphicsWidth) * plat::kGraphicsHeight * 3);
  plat::graphics_to_rgb(plat::pc().machine.video, rgb.data());
  demo::end();
  // Already enlarged to the screen's shape: square pixels.
  std::string error;
  if (!plat::write_rgb_png(argv[1], enlarge(rgb).data(), kOutWidth, kOutHeight, error, plat::PixelShape::square)) {
    std::fprintf(stderr, "snapshot: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
