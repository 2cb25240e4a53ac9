// Tests of the CRT look: its geometry, the physics it keeps (light, the beam's widening, the mask's
// balance, the glow), and the processor's fused drawing against the plain reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/crt/crt_scaler.h"
#include "platform/crt/look.h"
#include "support/crt_reference.h"

namespace {

using namespace plat::crt;

TEST(CrtLook, RowsPerLineAndTheSnappedPicture) {
  struct Case {
    plat::Size out;
    int rows;
    bool automatic;  // whether auto shows the look there
  };
  const Case cases[] = {
      {{320, 240}, 0, false},   {{640, 480}, 1, false},  {{1280, 960}, 2, false}, {{1920, 1080}, 2, false},
      {{1600, 1200}, 3, true},  {{1920, 1440}, 3, true}, {{2560, 1440}, 3, true}, {{3840, 2160}, 5, true},
      {{1000, 1200}, 1, false},  // width-limited: 750 rows fit at 4:3
      {{1066, 800}, 1, false},   // one pixel short of 800 rows at 4:3
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rows_per_line(c.out), c.rows) << c.out.w << "x" << c.out.h;
    EXPECT_EQ(shown(Mode::automatic, c.rows), c.automatic) << c.out.w << "x" << c.out.h;
    EXPECT_EQ(shown(Mode::on, c.rows), c.rows > 0);
    EXPECT_FALSE(shown(Mode::off, c.rows));
    if (c.rows == 0) continue;
    const plat::Rect r = picture_rect(c.out, c.rows);
    EXPECT_EQ(r.h, 400 * c.rows);
    EXPECT_LE(r.x + r.w, c.out.w);
    EXPECT_GE(r.x, 0);
    EXPECT_NEAR(static_cast<double>(r.w) / r.h, 4.0 / 3.0, 4.0 / 3.0 * 0.02);
  }
  EXPECT_EQ(picture_size(2), (plat::Size{1067, 800}));
  EXPECT_EQ(picture_size(3), (plat::Size{1600, 1200}));
}

TEST(CrtLook, NamesRoundTrip) {
  for (const Mode m : {Mode::automatic, Mode::on, Mode::off}) {
    Mode back{};
    EXPECT_TRUE(mode_from_name(mode_name(m), back));
    EXPECT_EQ(back, m);
  }
  for (const Mask m : {Mask::grille, Mask::shadow}) {
    Mask back{};
    EXPECT_TRUE(mask_from_name(mask_name(m), back));
    EXPECT_EQ(back, m);
  }
  Mode mode{};
  EXPECT_FALSE(mode_from_name("yes", mode));
  Mask mask{};
  EXPECT_FALSE(mask_from_name("slot", mask));
}

// An even field of level v over a line's rows: each row's light.
std::vector<double> even_field(const std::vector<RowBeam>& rows, double v) {
  std::vector<double> out;
  out.reserve(rows.size());
  for (const RowBeam& r : rows)
    out.push_back(v * (r.own_dark + (r.own_bright - r.own_dark) * v) +
                  v * (r.next_dark + (r.next_bright - r.next_dark) * v));
  return out;
}

TEST(CrtLook, TheBeamKeepsTheLightAndWidensWithBrightness) {
  for (int k = 1; k <= 6; ++k) {
    const std::vector<RowBeam> rows = beam_rows(k);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(k));
    for (const double v : {0.05, 0.3, 0.6, 1.0}) {
      double sum = 0;
      for (const double r : even_field(rows, v)) sum += r;
      EXPECT_NEAR(sum / k, v, 1e-9) << k << " rows, level " << v;
    }
    // A row lies on the line's centre (the odd middle row, or row k / 2), takes no light from a neighbour.
    const RowBeam& centre = rows[static_cast<std::size_t>(k / 2)];
    EXPECT_EQ(centre.offset, 0.0);
    EXPECT_EQ(centre.side, 0);
    if (k < 2) continue;
    // The centre row against the row farthest from it: a bright line's rows are more alike.
    const auto contrast = [&](double v) {
      const std::vector<double> f = even_field(rows, v);
      return f[static_cast<std::size_t>(k / 2)] / f[0];
    };
    EXPECT_GT(contrast(0.1), contrast(0.9)) << k;
    EXPECT_GT(contrast(0.1), 1.5) << k;
  }
  // At 2 rows a line row 0 is the gap between two lines, lit by both.
  const std::vector<RowBeam> two = beam_rows(2);
  EXPECT_EQ(two[0].offset, -0.5);
  EXPECT_EQ(two[0].side, -1);
  EXPECT_DOUBLE_EQ(two[0].own_dark, two[0].next_dark);
}

TEST(CrtLook, TheMaskKeepsATriadsLight) {
  for (const Mask mask : {Mask::grille, Mask::shadow})
    for (int y = 0; y < 2; ++y)
      for (int x0 = 0; x0 < 3; ++x0)
        for (int c = 0; c < 3; ++c)
          for (const double u : {0.0, 0.1, 0.5, 0.7, 0.9, 1.0}) {
            double sum = 0;
            for (int x = x0; x < x0 + 3; ++x) {
              const MaskLane m = mask_lane(mask, x, y, c);
              const double shown = std::min(u * kMaskGain, 1.0) * m.p + u * m.q;
              EXPECT_GE(shown, 0.0);
              EXPECT_LE(shown, 1.0 + 1e-12);
              sum += shown;
            }
            EXPECT_NEAR(sum / 3, u, 1e-12) << mask_name(mask) << " row " << y << " channel " << c;
          }
  // The grille's columns are red, green, blue; the shadow mask's odd rows half a triad along.
  EXPECT_EQ(mask_lane(Mask::grille, 0, 0, 0).p, 1.0);
  EXPECT_EQ(mask_lane(Mask::grille, 4, 1, 1).p, 1.0);
  EXPECT_EQ(mask_lane(Mask::shadow, 0, 1, 0).p, -0.5);
  EXPECT_EQ(mask_lane(Mask::shadow, 1, 1, 0).p, 0.25);
}

TEST(CrtLook, ColumnsCrossEachEdgeWithinTheSpot) {
  for (const int source : {320, 640})
    for (const int width : {533, 1067, 1600, 2667}) {
      const std::vector<ColumnTap> taps = column_taps(source, width);
      ASSERT_EQ(taps.size(), static_cast<std::size_t>(width));
      int pure = 0;
      for (std::size_t x = 0; x < taps.size(); ++x) {
        EXPECT_GE(taps[x].weight, 0.0);
        EXPECT_LT(taps[x].weight, 1.0);
        EXPECT_LT(taps[x].from + (taps[x].weight > 0 ? 1 : 0), source);
        if (x > 0) {
          EXPECT_GE(taps[x].from + taps[x].weight, taps[x - 1].from + taps[x - 1].weight);
        }
        if (taps[x].weight == 0) ++pure;
      }
      // Away from its edges a graphics pixel shows as it is: the spot is narrower than the pixel (a text
      // pixel is half as wide, so most columns are in some edge).
      if (source == 320) {
        EXPECT_GT(pure, width / 3) << source << " into " << width;
      }
    }
}

TEST(CrtLook, EveryLevelComesBackAsItself) {
  for (int i = 0; i < 256; ++i) EXPECT_EQ(level(light(i)), i);
  EXPECT_EQ(level(-0.1), 0);
  EXPECT_EQ(level(1.5), 255);
}

// A frame of `w` by `h` indices from `pixel(x, y)`, and a palette.
struct Frame {
  std::vector<uint8_t> pixels;
  std::vector<uint32_t> palette;
  plat::IndexedFrame view;
};

template <typename Pixel>
Frame make_frame(int w, int h, Pixel pixel) {
  Frame f;
  f.pixels.resize(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) f.pixels[static_cast<std::size_t>(y) * w + x] = static_cast<uint8_t>(pixel(x, y));
  // A fire's ramp in the low half (black, red, yellow, white), grey steps in the high half.
  f.palette.resize(256);
  for (uint32_t i = 0; i < 128; ++i) {
    const uint32_t r = std::min(255u, i * 6);
    const uint32_t g = i < 43 ? 0 : std::min(255u, (i - 43) * 6);
    const uint32_t b = i < 86 ? 0 : std::min(255u, (i - 86) * 6);
    f.palette[i] = r << 16 | g << 8 | b;
    const uint32_t grey = (i * 2) & 0xFF;
    f.palette[128 + i] = grey << 16 | grey << 8 | grey;
  }
  f.view = {f.pixels.data(), w, h, f.palette.data()};
  return f;
}

TEST(CrtLook, TheGlowSpreadsLightAndKeepsAnEvenField) {
  const Frame even = make_frame(320, 200, [](int, int) { return 200; });
  std::vector<float> light4(256 * 4, 0.0f);
  for (int i = 0; i < 256; ++i) light4[static_cast<std::size_t>(4 * i)] = static_cast<float>(i) / 255;
  const std::vector<float> grid = glow_grid(even.view, light4.data());
  // Away from the edges (where light leaves the picture) the field is as it was.
  EXPECT_NEAR(grid[4 * (25 * kGlowColumns + 40)], 200.0 / 255, 1e-5);
  EXPECT_LT(grid[0], 200.0f / 255);
  // One bright cell's light spreads to its neighbours, evenly both ways, and is all kept.
  const Frame dot = make_frame(320, 200, [](int x, int y) { return x / 4 == 40 && y / 4 == 25 ? 255 : 0; });
  const std::vector<float> spread = glow_grid(dot.view, light4.data());
  double total = 0;
  for (std::size_t i = 0; i < spread.size(); i += 4) total += spread[i];
  EXPECT_NEAR(total, 1.0, 1e-5);
  EXPECT_GT(spread[4 * (25 * kGlowColumns + 42)], 0.0f);
  EXPECT_FLOAT_EQ(spread[4 * (25 * kGlowColumns + 42)], spread[4 * (25 * kGlowColumns + 38)]);
  EXPECT_FLOAT_EQ(spread[4 * (23 * kGlowColumns + 40)], spread[4 * (27 * kGlowColumns + 40)]);
}

// The largest and the mean difference of two pictures' components.
struct Difference {
  int largest = 0;
  double mean = 0;
};

Difference compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  Difference d;
  long total = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    for (int s = 0; s < 24; s += 8) {
      const int e = std::abs(static_cast<int>(a[i] >> s & 0xFF) - static_cast<int>(b[i] >> s & 0xFF));
      d.largest = std::max(d.largest, e);
      total += e;
    }
  d.mean = static_cast<double>(total) / (3.0 * static_cast<double>(a.size()));
  return d;
}

TEST(CrtScaler, DrawsWhatTheReferenceComputes) {
  // Graphics: fire-like gradients, hard edges and single pixels; text: glyph-like strokes.
  const Frame graphics = make_frame(320, 200, [](int x, int y) {
    if (y > 150) return (x / 3) % 2 == 0 ? 255 : 128;
    if (x > 250) return (x ^ y) % 7 == 0 ? 127 : 0;
    return (x + 2 * y) % 128;
  });
  const Frame text = make_frame(640, 400, [](int x, int y) { return (x % 8 < 2 || y % 16 == 7) ? 128 + 85 : 128; });
  struct Case {
    const Frame* frame;
    Mask mask;
    int rows;
  };
  const Case cases[] = {{&graphics, Mask::grille, 1},
                        {&graphics, Mask::grille, 2},
                        {&graphics, Mask::shadow, 3},
                        {&text, Mask::grille, 3},
                        {&text, Mask::shadow, 2}};
  for (const Case& c : cases) {
    const std::vector<uint32_t> reference = crt_reference::draw(c.frame->view, c.mask, c.rows);
    const plat::Size size = picture_size(c.rows);
    for (const std::string& kernel : kernel_names()) {
      std::vector<uint32_t> fast(static_cast<std::size_t>(size.w) * size.h, 0xDEADBEEF);
      CrtScaler scaler(kernel);
      scaler.draw(c.frame->view, c.mask, size, fast.data(), static_cast<std::ptrdiff_t>(size.w) * 4);
      for (uint32_t& p : fast) p &= 0xFFFFFF;
      const Difference d = compare(fast, reference);
      const std::string what = kernel + ": " + std::to_string(c.frame->view.width) + " wide, " + mask_name(c.mask) +
                               ", " + std::to_string(c.rows) + " rows a line";
      EXPECT_LE(d.largest, 2) << what;
      EXPECT_LT(d.mean, 0.2) << what;
    }
  }
}

TEST(CrtScaler, DrawsACanvassBytesAsWell) {
  const Frame f = make_frame(320, 200, [](int x, int y) { return (x * 3 + y) % 128; });
  const plat::Size size = picture_size(1);
  for (const std::string& kernel : kernel_names()) {
    std::vector<uint32_t> xrgb(static_cast<std::size_t>(size.w) * size.h);
    std::vector<uint32_t> rgba(xrgb.size());
    CrtScaler a(kernel);
    CrtScaler b(kernel);
    a.draw(f.view, Mask::shadow, size, xrgb.data(), size.w * 4);
    b.draw(f.view, Mask::shadow, size, rgba.data(), size.w * 4, {}, PixelOrder::rgba);
    int wrong = 0;
    for (std::size_t i = 0; i < xrgb.size(); ++i) {
      const uint32_t p = xrgb[i];
      // Little-endian words: XRGB8888 is 0x00RRGGBB, RGBA bytes are 0xAABBGGRR.
      const uint32_t want = 0xFF000000u | (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
      wrong += rgba[i] != want || (p >> 24) != 0;
    }
    EXPECT_EQ(wrong, 0) << kernel;
  }
}

TEST(CrtScaler, KeepsTheLightOfAnEvenField) {
  // At 3 rows a line, level by level: the mean light as flat, the centre rows brighter than the edges.
  for (const int level : {60, 170, 230}) {
    const Frame f = make_frame(320, 200, [&](int, int) { return 128 + level / 2; });
    const std::vector<double> l = crt_reference::light(f.view, Mask::grille, 3);
    const plat::Size size = picture_size(3);
    double total = 0;
    double centre = 0;
    double edge = 0;
    for (int y = 400; y < 800; ++y)
      for (int x = 200; x < 1400; ++x) {
        double px = 0;
        for (int c = 0; c < 3; ++c)
          px += l[(static_cast<std::size_t>(y) * size.w + x) * 3 + static_cast<std::size_t>(c)] / 3;
        total += px;
        if (y % 3 == 1) centre += px;
        if (y % 3 == 0) edge += px;
      }
    const double flat = light(level / 2 * 2);
    EXPECT_NEAR(total / (400.0 * 1200.0), flat, flat * 0.02) << level;
    EXPECT_GE(centre / edge, 1.25) << level;
  }
}

}  // namespace
