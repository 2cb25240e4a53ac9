// icon: the ring and star of the compiled-in picture, scaled by area onto a rounded black tile.
#include "icon.h"

#include <algorithm>
#include <cmath>

#include "../demo/render.h"
#include "../demo/scenes.h"
#include "../platform/common/rgb.h"
#include "../platform/common/screen_shape.h"

namespace app {

namespace {

// The ring and star in the stored picture (stored upside down: row 0 is the bottom); the
// lettering begins on the row above.
constexpr int kStride = 320;
constexpr int kFirstColumn = 34;
constexpr int kLastColumn = 134;
constexpr int kTopRow = 62;

// How much of the tile's side the emblem spans across; its height follows from its shape.
constexpr double kEmblemSpan = 0.86;
constexpr double kCorner = 0.14;
// A picture pixel's height over its width on the CRT.
constexpr double kPixelAspect = static_cast<double>(plat::kPixelShapeHeight) / plat::kPixelShapeWidth;
constexpr int kEdgeSamples = 4;  // samples per pixel along each axis for the tile's corners

// The picture scene's palette entry as 8-bit RGB.
void picture_colour(uint8_t index, uint8_t* rgb) {
  const demo::Colour6 c = demo::pal2_colour(index);
  rgb[0] = plat::expand6(c.r);
  rgb[1] = plat::expand6(c.g);
  rgb[2] = plat::expand6(c.b);
}

IconEmblem cut_emblem() {
  IconEmblem e;
  e.columns = kLastColumn - kFirstColumn + 1;
  e.rows = kTopRow + 1;
  e.rgb.resize(static_cast<std::size_t>(e.columns) * e.rows * 3);
  for (int y = 0; y < e.rows; ++y) {
    for (int x = 0; x < e.columns; ++x) {
      const int stored = (kTopRow - y) * kStride + kFirstColumn + x;
      picture_colour(demo::logo[stored], &e.rgb[(static_cast<std::size_t>(y) * e.columns + x) * 3]);
    }
  }
  e.width = kEmblemSpan;
  e.height = kEmblemSpan * e.rows * kPixelAspect / e.columns;
  e.left = (1 - e.width) / 2;
  e.top = (1 - e.height) / 2;
  e.corner = kCorner;
  return e;
}

// How much of each source cell along one axis falls into each of `size` output pixels: the
// emblem's `cells` cells span [start, start + span) of the output's [0, size).
struct Overlap {
  int cell;
  double amount;
};

std::vector<std::vector<Overlap>> overlaps(int size, int cells, double start, double span) {
  std::vector<std::vector<Overlap>> out(static_cast<std::size_t>(size));
  const double step = span / cells;
  for (int c = 0; c < cells; ++c) {
    const double lo = start + c * step;
    const double hi = lo + step;
    for (int p = std::max(0, static_cast<int>(std::floor(lo))); p < size && p < hi; ++p) {
      const double amount = std::min(hi, p + 1.0) - std::max(lo, static_cast<double>(p));
      if (amount > 0) out[static_cast<std::size_t>(p)].push_back({c, amount});
    }
  }
  return out;
}

// Whether a point of the unit square lies on the rounded tile.
bool on_tile(double x, double y, double corner) {
  const double dx = std::max({corner - x, x - (1 - corner), 0.0});
  const double dy = std::max({corner - y, y - (1 - corner), 0.0});
  return dx * dx + dy * dy <= corner * corner;
}

uint8_t tile_alpha(int px, int py, int size, double corner) {
  int inside = 0;
  for (int sy = 0; sy < kEdgeSamples; ++sy) {
    for (int sx = 0; sx < kEdgeSamples; ++sx) {
      const double x = (px + (sx + 0.5) / kEdgeSamples) / size;
      const double y = (py + (sy + 0.5) / kEdgeSamples) / size;
      inside += on_tile(x, y, corner) ? 1 : 0;
    }
  }
  return static_cast<uint8_t>((inside * 255 + kEdgeSamples * kEdgeSamples / 2) / (kEdgeSamples * kEdgeSamples));
}

}  // namespace

const IconEmblem& icon_emblem() {
  static const IconEmblem emblem = cut_emblem();
  return emblem;
}

std::vector<uint8_t> artwork_icon(int size) {
  if (size < 1 || size > kMaxIconSize) return {};
  const IconEmblem& e = icon_emblem();
  const auto across = overlaps(size, e.columns, e.left * size, e.width * size);
  const auto down = overlaps(size, e.rows, e.top * size, e.height * size);
  std::vector<uint8_t> out(static_cast<std::size_t>(size) * size * 4);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      // The tile is black, so the emblem's area-weighted colour is the pixel's colour.
      double sum[3] = {0, 0, 0};
      for (const Overlap& oy : down[static_cast<std::size_t>(py)]) {
        for (const Overlap& ox : across[static_cast<std::size_t>(px)]) {
          const uint8_t* c = &e.rgb[(static_cast<std::size_t>(oy.cell) * e.columns + ox.cell) * 3];
          for (int k = 0; k < 3; ++k) sum[k] += c[k] * ox.amount * oy.amount;
        }
      }
      uint8_t* o = &out[(static_cast<std::size_t>(py) * size + px) * 4];
      for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>(std::clamp(std::lround(sum[k]), 0L, 255L));
      o[3] = tile_alpha(px, py, size, e.corner);
    }
  }
  return out;
}

}  // namespace app
