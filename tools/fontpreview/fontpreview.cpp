// fontpreview: draws the console font and a sample line to a PNG, white on black, for eyeballing glyphs.
//
// Usage: fontpreview [out.png [scale]]   (defaults: fontpreview.png, scale 2)
//
// The tool target builds only this folder's sources, so the font's definition is compiled in here.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/capture/png.h"
#include "platform/common/font8x16.h"

namespace {

constexpr int kCell = 8;
constexpr int kRows = 16;
constexpr int kColumns = 80;  // one text-screen line

// A grey image, one byte per pixel, 0 black and 255 white.
struct Canvas {
  int width;
  int height;
  std::vector<uint8_t> pixels;
};

// The text-screen lines the preview shows: the three rows of the character set, a gap, the sample.
std::vector<std::string> preview_lines() {
  std::vector<std::string> lines(3);
  for (int c = 0x20; c <= 0x7E; ++c) lines[static_cast<size_t>((c - 0x20) / 32)] += static_cast<char>(c);
  lines.emplace_back();
  lines.emplace_back("This demo is based on realtime calculations. EVERYTHING in this demo is");
  return lines;
}

void draw_glyph(Canvas& canvas, char ch, int cell_x, int cell_y, int scale) {
  const uint8_t* glyph = plat::glyph(ch);
  for (int y = 0; y < kRows * scale; ++y) {
    const uint8_t bits = glyph[y / scale];
    for (int x = 0; x < kCell * scale; ++x) {
      if ((bits & (0x80 >> (x / scale))) == 0) continue;
      const int px = (cell_x * kCell) * scale + x;
      const int py = (cell_y * kRows) * scale + y;
      canvas.pixels[static_cast<size_t>(py) * static_cast<size_t>(canvas.width) + static_cast<size_t>(px)] = 255;
    }
  }
}

Canvas render(const std::vector<std::string>& lines, int scale) {
  Canvas canvas{kColumns * kCell * scale, static_cast<int>(lines.size()) * kRows * scale, {}};
  canvas.pixels.assign(static_cast<size_t>(canvas.width) * static_cast<size_t>(canvas.height), 0);
  for (size_t row = 0; row < lines.size(); ++row) {
    for (size_t col = 0; col < lines[row].size() && col < kColumns; ++col) {
      draw_glyph(canvas, lines[row][col], static_cast<int>(col), static_cast<int>(row), scale);
    }
  }
  return canvas;
}

// The grey canvas as RGB, written with square pixels.
bool write_preview(const Canvas& canvas, const char* path) {
  std::vector<uint8_t> rgb;
  rgb.reserve(canvas.pixels.size() * 3);
  for (const uint8_t grey : canvas.pixels) rgb.insert(rgb.end(), {grey, grey, grey});
  std::string error;
  if (plat::write_rgb_png(path, rgb.data(), canvas.width, canvas.height, error, plat::PixelShape::square)) return true;
  std::fprintf(stderr, "fontpreview: %s\n", error.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "fontpreview.png";
  const int scale = argc > 2 ? std::atoi(argv[2]) : 2;
  if (scale < 1 || scale > 16) {
    std::fprintf(stderr, "fontpreview: scale must be 1..16\n");
    return 2;
  }
  return write_preview(render(preview_lines(), scale), path) ? 0 : 1;
}
