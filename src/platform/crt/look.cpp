// look: the look's geometry, the beam's row weights from its spot, the mask's lanes and the glow.
#include "look.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace plat::crt {

namespace {

// The share of a unit spot of spread `sigma` below `z` line pitches from its centre.
double below(double z, double sigma) { return 0.5 * (1 + std::erf(z / (sigma * std::sqrt(2.0)))); }

// The light a row at `offset` from a line's centre gets of that line's spot, for rows 1 / k tall:
// the spot's share over the row, times k (a row is 1 / k of a line pitch).
double row_share(double offset, double sigma, int k) {
  const double half = 0.5 / k;
  return k * (below(offset + half, sigma) - below(offset - half, sigma));
}

// The profile of one spread over a line's k rows, normalised so that an even field keeps its light.
struct Profile {
  std::vector<double> own;
  std::vector<double> next;
};

Profile profile(const std::vector<RowBeam>& rows, double sigma) {
  const int k = static_cast<int>(rows.size());
  Profile p;
  double total = 0;
  for (const RowBeam& r : rows) {
    p.own.push_back(row_share(r.offset, sigma, k));
    p.next.push_back(r.side == 0 ? 0.0 : row_share(r.offset - r.side, sigma, k));
    total += p.own.back() + p.next.back();
  }
  // In an even field each row gets its own line's share and the next line's: k rows in all.
  const double scale = k / total;
  for (double& w : p.own) w *= scale;
  for (double& w : p.next) w *= scale;
  return p;
}

double smoothstep(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Where output `x` of `width` samples `source` positions, at their centres, clamped at the edges.
ColumnTap linear_tap(int x, int source, int width) {
  const double p = (x + 0.5) * source / width - 0.5;
  if (p <= 0) return {0, 0};
  const int i = static_cast<int>(std::floor(p));
  if (i >= source - 1) return {source - 1, 0};
  return {i, p - i};
}

}  // namespace

bool mode_from_name(const std::string& name, Mode& out) {
  for (const Mode m : {Mode::automatic, Mode::on, Mode::off})
    if (name == mode_name(m)) {
      out = m;
      return true;
    }
  return false;
}

const char* mode_name(Mode mode) {
  switch (mode) {
    case Mode::on:
      return "on";
    case Mode::off:
      return "off";
    case Mode::automatic:
      break;
  }
  return "auto";
}

Mode next_mode(Mode mode) {
  switch (mode) {
    case Mode::automatic:
      return Mode::on;
    case Mode::on:
      return Mode::off;
    case Mode::off:
      break;
  }
  return Mode::automatic;
}

bool mask_from_name(const std::string& name, Mask& out) {
  for (const Mask m : {Mask::grille, Mask::shadow})
    if (name == mask_name(m)) {
      out = m;
      return true;
    }
  return false;
}

const char* mask_name(Mask mask) { return mask == Mask::shadow ? "shadow" : "grille"; }

int rows_per_line(Size out) {
  if (out.w <= 0 || out.h <= 0) return 0;
  return std::min(out.h, out.w * 3 / 4) / kLines;
}

bool shown(Mode mode, int rows) {
  switch (mode) {
    case Mode::on:
      return rows >= 1;
    case Mode::off:
      return false;
    case Mode::automatic:
      break;
  }
  return rows >= kAutoRows;
}

Size picture_size(int rows) { return {(4 * kLines * rows + 1) / 3, kLines * rows}; }

Rect picture_rect(Size out, int rows) {
  const Size s = picture_size(rows);
  return {(out.w - s.w) / 2, (out.h - s.h) / 2, s.w, s.h};
}

std::vector<RowBeam> beam_rows(int k) {
  std::vector<RowBeam> rows(static_cast<std::size_t>(std::max(0, k)));
  if (k <= 0) return rows;
  // Rows sit on the lines' centres: for an odd k the middle row, for an even k row k / 2 (so row 0
  // is the gap between a line and the one above).
  for (int j = 0; j < k; ++j) {
    RowBeam& r = rows[static_cast<std::size_t>(j)];
    r.offset = (2.0 * j + (k % 2) - k) / (2.0 * k);
    r.side = r.offset < 0 ? -1 : r.offset > 0 ? 1 : 0;
  }
  const Profile dark = profile(rows, kSpotDark);
  const Profile bright = profile(rows, kSpotBright);
  for (std::size_t j = 0; j < rows.size(); ++j) {
    rows[j].own_dark = dark.own[j];
    rows[j].own_bright = bright.own[j];
    rows[j].next_dark = dark.next[j];
    rows[j].next_bright = bright.next[j];
  }
  return rows;
}

std::vector<ColumnTap> column_taps(int source, int width) {
  std::vector<ColumnTap> taps(static_cast<std::size_t>(std::max(0, width)));
  if (source <= 0) return taps;
  // The spot's crossing of an edge in source pixels: a line pitch is source × 3 / (4 × 400) of them.
  const double edge = kEdge * source * 3 / (4.0 * kLines);
  for (int x = 0; x < width; ++x) {
    ColumnTap t = linear_tap(x, source, width);
    t.weight = t.weight == 0 ? 0 : smoothstep(0.5 - edge, 0.5 + edge, t.weight);
    if (t.weight >= 1) t = {t.from + 1, 0};
    taps[static_cast<std::size_t>(x)] = t;
  }
  return taps;
}

MaskLane mask_lane(Mask mask, int x, int y, int channel) {
  constexpr MaskLane kOwn{1, 0};
  constexpr MaskLane kOther{-0.5, 1.5};
  const auto lane = [&](int column) { return ((column % 3) == channel) ? kOwn : kOther; };
  if (mask == Mask::grille || y % 2 == 0) return lane(x);
  // Half a triad along: half of each of the two phosphors the pixel then covers.
  const MaskLane a = lane(x + 1);
  const MaskLane b = lane(x + 2);
  return {(a.p + b.p) / 2, (a.q + b.q) / 2};
}

double light(int level) { return std::pow(std::clamp(level, 0, 255) / 255.0, kGamma); }

int level(double light) {
  return static_cast<int>(std::lround(std::pow(std::clamp(light, 0.0, 1.0), 1 / kGamma) * 255));
}

const std::array<float, 256>& level_lights() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<float>(light(i));
    return t;
  }();
  return table;
}

std::vector<float> palette_light(const uint32_t* palette) {
  std::vector<float> out(256 * 4, 0.0f);
  const std::array<float, 256>& levels = level_lights();
  for (std::size_t i = 0; i < 256; ++i)
    for (std::size_t l = 0; l < 3; ++l) out[i * 4 + l] = levels[(palette[i] >> (8 * l)) & 0xFF];
  return out;
}

std::vector<float> glow_grid(const IndexedFrame& frame, const float* light) {
  using F4 = float __attribute__((vector_size(16)));  // a cell's four values at once
  const auto load = [](const float* p) {
    F4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
  };
  constexpr std::size_t kCells = static_cast<std::size_t>(kGlowColumns) * kGlowRows;
  std::vector<F4> cells(kCells, F4{0, 0, 0, 0});
  std::vector<float> out(kCells * 4, 0.0f);
  if (frame.pixels == nullptr || frame.width < kGlowColumns || frame.height < kGlowRows) return out;
  const int across = frame.width / kGlowColumns;
  const int down = frame.height / kGlowRows;
  for (int y = 0; y < kGlowRows * down; ++y) {
    const uint8_t* row = frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.width;
    F4* cell = &cells[static_cast<std::size_t>(y / down) * kGlowColumns];
    for (int c = 0; c < kGlowColumns; ++c) {
      F4 sum{0, 0, 0, 0};
      for (int x = c * across; x < (c + 1) * across; ++x) sum += load(light + 4 * static_cast<std::size_t>(row[x]));
      cell[c] += sum;
    }
  }
  // The kernel across, then down (its weights over 64 and the mean of a cell's pixels in one
  // factor); outside the picture there is no light.
  const float scale = 1.0f / (64.0f * static_cast<float>(across * down));  // the second pass
  constexpr int kReach = static_cast<int>(kGlowKernel.size()) / 2;
  const auto spread = [&](int count, int other, std::size_t along, std::size_t apart, float factor) {
    std::vector<F4> line(static_cast<std::size_t>(count));
    for (int o = 0; o < other; ++o) {
      F4* first = &cells[static_cast<std::size_t>(o) * apart];
      for (int i = 0; i < count; ++i) line[static_cast<std::size_t>(i)] = first[static_cast<std::size_t>(i) * along];
      for (int i = 0; i < count; ++i) {
        F4 sum{0, 0, 0, 0};
        for (int t = std::max(-kReach, -i); t <= std::min(kReach, count - 1 - i); ++t)
          sum += static_cast<float>(kGlowKernel[static_cast<std::size_t>(t + kReach)]) *
                 line[static_cast<std::size_t>(i + t)];
        first[static_cast<std::size_t>(i) * along] = sum * factor;
      }
    }
  };
  spread(kGlowColumns, kGlowRows, 1, kGlowColumns, 1.0f / 64);
  spread(kGlowRows, kGlowColumns, kGlowColumns, 1, scale);
  std::memcpy(out.data(), cells.data(), out.size() * sizeof(float));
  return out;
}

ColumnTap glow_row_tap(int pair) { return linear_tap(pair, kGlowRows, kLines / 2); }

std::vector<ColumnTap> glow_column_taps(int width) {
  std::vector<ColumnTap> taps(static_cast<std::size_t>(std::max(0, width)));
  for (int x = 0; x < width; ++x) taps[static_cast<std::size_t>(x)] = linear_tap(x, kGlowColumns, width);
  return taps;
}

}  // namespace plat::crt
