// crt_reference: each screen pixel's light from its two lines, the mask and the glow, then levels.
#include "support/crt_reference.h"

#include <algorithm>

namespace crt_reference {

namespace {

using namespace plat::crt;

// A channel's 8-bit level in an XRGB8888 value: red is the third byte, blue the first.
int channel_level(uint32_t pixel, int channel) { return static_cast<int>(pixel >> (8 * (2 - channel)) & 0xFF); }

}  // namespace

std::vector<double> light(const plat::IndexedFrame& frame, Mask mask, int rows) {
  const plat::Size size = picture_size(rows);
  const std::vector<ColumnTap> columns = column_taps(frame.width, size.w);
  const std::vector<RowBeam> beam = beam_rows(rows);
  // The glow reads each palette entry's light in the pixel format's byte order: blue, green, red.
  std::vector<float> lanes(256 * 4, 0.0f);
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c)
      lanes[static_cast<std::size_t>(4 * i + 2 - c)] =
          static_cast<float>(plat::crt::light(channel_level(frame.palette[i], c)));
  const std::vector<float> grid = glow_grid(frame, lanes.data());
  const std::vector<ColumnTap> glow_columns = glow_column_taps(frame.width);
  const auto cell = [&](int row, int col, int c) {
    return static_cast<double>(grid[static_cast<std::size_t>(4 * (row * kGlowColumns + col) + 2 - c)]);
  };
  // A line's light at screen column x: its source pixels mixed as the spot crosses them.
  const auto line_light = [&](int line, int x, int c) {
    if (line < 0 || line >= kLines) return 0.0;
    const int row = line * frame.height / kLines;
    const ColumnTap& t = columns[static_cast<std::size_t>(x)];
    const uint8_t* src = frame.pixels + static_cast<std::ptrdiff_t>(row) * frame.width;
    const double a = plat::crt::light(channel_level(frame.palette[src[t.from]], c));
    const double b = t.weight > 0 ? plat::crt::light(channel_level(frame.palette[src[t.from + 1]], c)) : a;
    return a + t.weight * (b - a);
  };
  std::vector<double> out(static_cast<std::size_t>(size.w) * size.h * 3);
  for (int y = 0; y < size.h; ++y) {
    const int line = y / rows;
    const RowBeam& b = beam[static_cast<std::size_t>(y % rows)];
    // The glow of the line pair, taken at each source pixel and spread as the light is.
    const ColumnTap down = glow_row_tap(line / 2);
    const int below = std::min(down.from + 1, kGlowRows - 1);
    const auto glow_at = [&](int pixel, int c) {
      const ColumnTap across = glow_columns[static_cast<std::size_t>(pixel)];
      const int right = std::min(across.from + 1, kGlowColumns - 1);
      const auto row = [&](int r) {
        return cell(r, across.from, c) + across.weight * (cell(r, right, c) - cell(r, across.from, c));
      };
      return row(down.from) + down.weight * (row(below) - row(down.from));
    };
    for (int x = 0; x < size.w; ++x) {
      const ColumnTap& t = columns[static_cast<std::size_t>(x)];
      for (int c = 0; c < 3; ++c) {
        const double v = line_light(line, x, c);
        double u = v * (b.own_dark + (b.own_bright - b.own_dark) * v);
        if (b.side != 0) {
          const double w = line_light(line + b.side, x, c);
          u += w * (b.next_dark + (b.next_bright - b.next_dark) * w);
        }
        const MaskLane m = mask_lane(mask, x, y, c);
        const double masked = std::min(u * kMaskGain, 1.0) * m.p + u * m.q;
        const double left = glow_at(t.from, c);
        const double glow = t.weight > 0 ? left + t.weight * (glow_at(t.from + 1, c) - left) : left;
        out[(static_cast<std::size_t>(y) * size.w + x) * 3 + static_cast<std::size_t>(c)] =
            (1 - kGlowShare) * masked + kGlowShare * glow;
      }
    }
  }
  return out;
}

std::vector<uint32_t> draw(const plat::IndexedFrame& frame, Mask mask, int rows) {
  const std::vector<double> l = light(frame, mask, rows);
  std::vector<uint32_t> out(l.size() / 3);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<uint32_t>(level(l[3 * i]) << 16 | level(l[3 * i + 1]) << 8 | level(l[3 * i + 2]));
  return out;
}

}  // namespace crt_reference
