// Tests of the plasma texture: the compiled-in sine curve, the texels of the first calls, the
// mirror symmetry, what stays untouched, and the periods of the four wave positions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "demo/render.h"

namespace {

// Checks the plasma generator by running it on a private texture prefilled with one marker byte,
// so that texels it leaves alone can be told from those it writes. The generator works through
// globals, a texture pointer and four wave positions, which the fixture sets before a test and
// resets after it. Expected values therefore depend on how many updates a test has run since its
// start.
constexpr uint8_t kUntouched = 0xC3;

class PlasmaTest : public ::testing::Test {
 protected:
  PlasmaTest() : texture(demo::kPlasmaAlloc, kUntouched), saved(demo::plasma) {
    demo::plasma = texture.data();
    demo::gsinpos = demo::gsinpos2 = demo::gsinpos3 = demo::gsinpos4 = 0;
  }
  ~PlasmaTest() override {
    // This runs before the vector member is destroyed, so the global never points at freed memory.
    demo::plasma = saved;
    demo::gsinpos = demo::gsinpos2 = demo::gsinpos3 = demo::gsinpos4 = 0;
  }

  uint8_t texel(int u, int v) const { return texture[256 * v + u]; }

  std::vector<uint8_t> texture;
  uint8_t* saved;
};

TEST(Sinkurva, HoldsTheRoundedSineWithThePeaksAsMinus128) {
  for (int i = 0; i < demo::kSinkurva; ++i) {
    const long rounded = std::lround(128.0 * std::sin(2.0 * 3.14159265358979323846 * i / 256.0));
    // Only the positive peak is replaced: entry 64 rounds to 128, one more than a signed byte
    // holds, while the trough's -128 fits as it is.
    const int expected = rounded == 128 ? -128 : static_cast<int>(rounded);
    EXPECT_EQ(demo::sinkurva[i], expected) << "entry " << i;
  }
  for (int i = 61; i <= 67; ++i) EXPECT_EQ(demo::sinkurva[i], -128) << "entry " << i;
}

struct TexelCase {
  int u, v;
  uint8_t value;
};

TEST_F(PlasmaTest, FirstCallTexels) {
  demo::updateplasma();
  // Mirrored pairs share a value: (99, 98) reflects (0, 1) and (50, 50) reflects (49, 49).
  const TexelCase cases[] = {
      {0, 1, 6},     {10, 20, 182}, {49, 49, 220},
      {50, 50, 220}, {99, 98, 6},   {49, 3, 1},  // sums to 256: written as 1, never as the transparent 0
  };
  for (const auto& c : cases) EXPECT_EQ(texel(c.u, c.v), c.value) << c.u << ", " << c.v;
}

TEST_F(PlasmaTest, SecondCallUsesAdvancedPositions) {
  demo::updateplasma();
  demo::updateplasma();
  EXPECT_EQ(texel(0, 1), 28);  // S[1] + S[2] + S[2] + S[4]
}

TEST_F(PlasmaTest, FillsTheMirroredSquareAndNothingElse) {
  for (int call = 0; call < 5; ++call) demo::updateplasma();
  // Rows 1 to 49 and their mirrors 98 to 50 leave rows 0 and 99 unwritten.
  for (int r = 1; r <= 49; ++r) {
    for (int c = 0; c <= 49; ++c) {
      const uint8_t t = texel(c, r);
      ASSERT_NE(t, 0) << c << ", " << r;
      ASSERT_EQ(texel(99 - c, r), t) << c << ", " << r;
      ASSERT_EQ(texel(c, 99 - r), t) << c << ", " << r;
      ASSERT_EQ(texel(99 - c, 99 - r), t) << c << ", " << r;
    }
  }
  for (int i = 0; i < demo::kPlasmaAlloc; ++i) {
    const int u = i % 256, v = i / 256;
    if (u < 100 && v >= 1 && v <= 98) continue;
    ASSERT_EQ(texture[i], kUntouched) << "texel " << u << ", " << v;
  }
}

struct PositionCase {
  int calls;
  int16_t p1, p2, p3, p4;
};

// A position past 255 restarts at 0: gsinpos4 runs 0, 3, ..., 255, 0 (period 86, not 256).
TEST_F(PlasmaTest, PositionsRestartAtZero) {
  const PositionCase cases[] = {
      {1, 1, 1, 2, 3},         {85, 85, 85, 170, 255},    {86, 86, 86, 172, 0}, {127, 127, 127, 254, 123},
      {128, 128, 128, 0, 126}, {255, 255, 255, 254, 249}, {256, 0, 0, 0, 252},
  };
  // The count carries over between cases, so they must be listed by ascending calls: the second
  // runs only 84 more.
  int done = 0;
  for (const auto& c : cases) {
    for (; done < c.calls; ++done) demo::updateplasma();
    EXPECT_EQ(demo::gsinpos, c.p1) << "after " << c.calls;
    EXPECT_EQ(demo::gsinpos2, c.p2) << "after " << c.calls;
    EXPECT_EQ(demo::gsinpos3, c.p3) << "after " << c.calls;
    EXPECT_EQ(demo::gsinpos4, c.p4) << "after " << c.calls;
  }
}

}  // namespace
