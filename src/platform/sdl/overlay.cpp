// overlay: the panel's text and its pixels.
#include "overlay.h"

#include <cstdio>

#include "../common/font8x16.h"
#include "../platform.h"

namespace plat {

namespace {

constexpr int kMargin = 4;
constexpr uint32_t kPanel = 0xB0000000;  // black, about 70 % opaque
constexpr uint32_t kInk = 0xFFFFFFFF;

}  // namespace

OverlayImage render_overlay(const std::string& line) {
  OverlayImage image;
  // Five characters give 5 × 8 + 2 × 4 = 48 pixels across; the height stays 24. An empty line
  // still gives an 8 by 24 panel, so the image never has a zero side.
  image.width = static_cast<int>(line.size()) * 8 + 2 * kMargin;
  image.height = 16 + 2 * kMargin;
  image.argb.assign(static_cast<std::size_t>(image.width) * image.height, kPanel);
  for (std::size_t i = 0; i < line.size(); ++i) {
    const uint8_t* bits = glyph(line[i]);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x) {
        // The glyph row's top bit is its leftmost pixel: x = 0 tests 0x80, x = 7 tests 0x01. Clear
        // bits keep the panel colour from the fill.
        if ((bits[y] & (0x80 >> x)) == 0) continue;
        const int px = kMargin + static_cast<int>(i) * 8 + x;
        image.argb[static_cast<std::size_t>((kMargin + y) * image.width + px)] = kInk;
      }
  }
  return image;
}

std::string overlay_line(const std::string& stage, uint32_t frame, double fps, int song_step, bool paused) {
  char text[96];
  std::string line = stage.empty() ? "start" : stage;
  // An empty stage shows as "start" but still gets its frame and rate, since the test is on
  // `stage`, not on `line`.
  if (stage != kStageWait) {
    std::snprintf(text, sizeof text, "  frame %u  %.1f fps", frame, fps);
    line += text;
  }
  if (song_step >= 0) {
    std::snprintf(text, sizeof text, "  step %d", song_step);
    line += text;
  }
  if (paused) line += "  paused";
  return line;
}

}  // namespace plat
