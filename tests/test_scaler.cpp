// Tests of the processor's own scaling: its axis maps and the rows it draws, against a GPU's linear
// sampling of the nearest-neighbour stage computed in floating point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/sdl/scaler.h"

namespace {

using plat::Scaling;
using plat::Size;
using plat::Tap;

// Where a GPU samples the stage for output `x`, as the source pixels and the weight of the second.
struct Sample {
  int a = 0;
  int b = 0;
  double f = 0;
};

Sample gpu_sample(int x, int source, int stage, int dest) {
  const double u = (x + 0.5) * stage / dest - 0.5;
  const auto nearest = [&](int i) { return static_cast<int>(std::floor((i + 0.5) * source / stage)); };
  if (u <= 0) return {nearest(0), nearest(0), 0};
  if (u >= stage - 1) return {nearest(stage - 1), nearest(stage - 1), 0};
  const int i = static_cast<int>(std::floor(u));
  return {nearest(i), nearest(i + 1), u - i};
}

TEST(Scaler, AxisMapsBlendOnlyAtTheSeamsOfTheStage) {
  struct Case {
    int source, stage, dest;
  };
  const Case cases[] = {
      {320, 1280, 1280},  // a whole multiple: every output one source pixel
      {200, 1000, 960},   // sharp rows of the 1280 by 960 window
      {200, 400, 480},    // 640 by 480
      {320, 960, 933},    // across 1000 by 700
      {200, 1400, 1440},  // 1920 by 1440
      {400, 800, 960},    // the text screen's rows in 1280 by 960
      {200, 200, 240},    // smooth, or sharp under twice: every output blended
      {320, 320, 233},    // smaller than the frame
      {320, 960, 960},    // integer: the stage is the rectangle
  };
  for (const Case& c : cases) {
    const std::vector<Tap> taps = plat::axis_taps(c.source, c.stage, c.dest);
    ASSERT_EQ(taps.size(), static_cast<std::size_t>(c.dest));
    int blended = 0;
    for (int x = 0; x < c.dest; ++x) {
      const Sample s = gpu_sample(x, c.source, c.stage, c.dest);
      const Tap t = taps[static_cast<std::size_t>(x)];
      const double weight = s.a == s.b ? 0.0 : s.f;
      // The tap's colour is source `from` and `from + 1` mixed by weight / 256, within 1/512.
      const double tap_at = t.from + t.weight / 256.0;
      EXPECT_NEAR(tap_at, s.a + weight, 1.0 / 512 + 1e-9) << c.source << ">" << c.stage << ">" << c.dest << " at " << x;
      EXPECT_LT(t.weight, 256);
      EXPECT_LT(t.from + (t.weight != 0 ? 1 : 0), c.source);
      blended += t.weight != 0 ? 1 : 0;
    }
    // Only outputs sampled within one stage pixel before a seam blend.
    if (c.stage == c.dest) {
      EXPECT_EQ(blended, 0);
    } else if (c.stage > c.source) {
      EXPECT_LE(blended, (c.source - 1) * ((c.dest + c.stage - 1) / c.stage + 1));
    }
  }
  // Hand-worked: smooth rows from 200 to 240 put output 1 at 0.75 of the way from row 0 to row 1,
  // output 2 at 1.583 (149 / 256 past row 1); the edges are clamped.
  const std::vector<Tap> smooth = plat::axis_taps(200, 200, 240);
  EXPECT_EQ(smooth[0], (Tap{0, 0}));
  EXPECT_EQ(smooth[1], (Tap{0, 192}));
  EXPECT_EQ(smooth[2], (Tap{1, 149}));
  EXPECT_EQ(smooth[239], (Tap{199, 0}));
}

TEST(Scaler, TheStageFollowsTheScaling) {
  EXPECT_EQ(plat::scaling_stage(Scaling::sharp, {320, 200}, {1280, 960}), (Size{1280, 1000}));
  EXPECT_EQ(plat::scaling_stage(Scaling::sharp, {640, 400}, {1280, 960}), (Size{1280, 800}));
  EXPECT_EQ(plat::scaling_stage(Scaling::smooth, {320, 200}, {1280, 960}), (Size{320, 200}));
  EXPECT_EQ(plat::scaling_stage(Scaling::integer, {320, 200}, {960, 800}), (Size{960, 800}));
}

// A frame of many colours with sharp edges, and a palette whose components all differ.
struct TestFrame {
  std::vector<uint8_t> pixels;
  std::vector<uint32_t> palette;
  plat::IndexedFrame frame;
  TestFrame(int w, int h) : pixels(static_cast<std::size_t>(w) * h), palette(256) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels[static_cast<std::size_t>(y) * w + x] = static_cast<uint8_t>(x * 7 ^ y * 13);
    for (uint32_t i = 0; i < 256; ++i)
      palette[i] = 0xFF000000u | (i * 37 & 0xFF) << 16 | (255 - i) << 8 | (i * 11 & 0xFF);
    frame = {pixels.data(), w, h, palette.data()};
  }
  double component(int x, int y, int shift) const {
    return palette[pixels[static_cast<std::size_t>(y) * frame.width + x]] >> shift & 0xFF;
  }
};

// What a GPU shows at output (x, y): the four stage samples around it mixed in floating point.
double gpu_component(const TestFrame& t, Scaling scaling, Size dest, int x, int y, int shift) {
  const Size source{t.frame.width, t.frame.height};
  const Size stage = plat::scaling_stage(scaling, source, dest);
  const Sample sx = gpu_sample(x, source.w, stage.w, dest.w);
  const Sample sy = gpu_sample(y, source.h, stage.h, dest.h);
  const auto row = [&](int r) { return t.component(sx.a, r, shift) * (1 - sx.f) + t.component(sx.b, r, shift) * sx.f; };
  return row(sy.a) * (1 - sy.f) + row(sy.b) * sy.f;
}

TEST(Scaler, DrawsWhatAGpuSamplesWithinTheWeightsRounding) {
  struct Case {
    Size source;
    Scaling scaling;
    Size dest;
  };
  const Case cases[] = {
      {{320, 200}, Scaling::sharp, {1280, 960}},  {{320, 200}, Scaling::sharp, {933, 700}},
      {{640, 400}, Scaling::sharp, {1280, 960}},  {{320, 200}, Scaling::smooth, {320, 240}},
      {{320, 200}, Scaling::integer, {960, 800}}, {{320, 200}, Scaling::sharp, {1600, 1200}},
  };
  plat::Scaler scaler;  // one scaler for all, as the window keeps one across sizes
  for (const Case& c : cases) {
    const TestFrame t(c.source.w, c.source.h);
    // Drawn into a larger surface, so that the pitch and the bytes beside the picture count.
    const int pitch_pixels = c.dest.w + 3;
    std::vector<uint32_t> out(static_cast<std::size_t>(pitch_pixels) * c.dest.h, 0x12345678u);
    scaler.draw(t.frame, c.scaling, c.dest, out.data(), static_cast<std::ptrdiff_t>(pitch_pixels) * 4);
    // Where the stage is the rectangle every pixel is exact.
    const double tolerance = plat::scaling_stage(c.scaling, c.source, c.dest) == c.dest ? 0.0 : 1.51;
    int wrong = 0;
    for (int y = 0; y < c.dest.h; ++y) {
      for (int x = 0; x < c.dest.w; ++x) {
        const uint32_t got = out[static_cast<std::size_t>(y) * pitch_pixels + x];
        for (const int shift : {0, 8, 16}) {
          const double want = gpu_component(t, c.scaling, c.dest, x, y, shift);
          if (std::abs(static_cast<double>(got >> shift & 0xFF) - want) > tolerance && ++wrong <= 3)
            ADD_FAILURE() << c.dest.w << "x" << c.dest.h << " at " << x << "," << y << ": " << (got >> shift & 0xFF)
                          << " for " << want;
        }
      }
      for (int x = c.dest.w; x < pitch_pixels; ++x)
        ASSERT_EQ(out[static_cast<std::size_t>(y) * pitch_pixels + x], 0x12345678u) << "written past the picture";
    }
    EXPECT_EQ(wrong, 0);
  }
}

// A panel shrunk to fit is filtered as a GPU filters a texture, alpha and all.
TEST(Scaler, ShrunkPanelsAreFilteredLinearly) {
  const Size size{90, 41};
  const Size dest{61, 29};
  std::vector<uint32_t> argb(static_cast<std::size_t>(size.w) * size.h);
  for (std::size_t i = 0; i < argb.size(); ++i) argb[i] = static_cast<uint32_t>(i * 2654435761u);
  const std::vector<uint32_t> out = plat::smooth_image(argb.data(), size, dest);
  ASSERT_EQ(out.size(), static_cast<std::size_t>(dest.w) * dest.h);
  int wrong = 0;
  for (int y = 0; y < dest.h; ++y)
    for (int x = 0; x < dest.w; ++x) {
      const Sample sx = gpu_sample(x, size.w, size.w, dest.w);
      const Sample sy = gpu_sample(y, size.h, size.h, dest.h);
      for (const int shift : {0, 8, 16, 24}) {
        const auto c = [&](int px, int py) {
          return static_cast<double>(argb[static_cast<std::size_t>(py) * size.w + px] >> shift & 0xFF);
        };
        const auto row = [&](int r) { return c(sx.a, r) * (1 - sx.f) + c(sx.b, r) * sx.f; };
        const double want = row(sy.a) * (1 - sy.f) + row(sy.b) * sy.f;
        const double got = out[static_cast<std::size_t>(y) * dest.w + x] >> shift & 0xFF;
        if (std::abs(got - want) > 1.51 && ++wrong <= 3)
          ADD_FAILURE() << x << "," << y << ": " << got << " for " << want;
      }
    }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
