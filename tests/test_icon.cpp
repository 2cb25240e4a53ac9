// Checks the icon drawn from the picture: its sizes, its tile, its colours and that scaling keeps the emblem's light.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/icon.h"

namespace {

uint8_t at(const std::vector<uint8_t>& px, int size, int x, int y, int channel) {
  return px[(static_cast<std::size_t>(y) * size + x) * 4 + channel];
}

}  // namespace

TEST(Icon, SizesOutsideTheRangeGiveNothing) {
  EXPECT_TRUE(app::artwork_icon(0).empty());
  EXPECT_TRUE(app::artwork_icon(-16).empty());
  EXPECT_TRUE(app::artwork_icon(app::kMaxIconSize + 1).empty());
  EXPECT_EQ(app::artwork_icon(1).size(), 4u);
}

// Corners are (nearly) clear, the tile opaque, and every colour a blend of the picture's blue-to-white
// ramp with black (red equals green, blue at least as strong), whatever the size.
TEST(Icon, RoundedTileInThePicturesColours) {
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const std::vector<uint8_t> px = app::artwork_icon(size);
    ASSERT_EQ(px.size(), static_cast<std::size_t>(size) * size * 4);
    EXPECT_LT(at(px, size, 0, 0, 3), 64);
    EXPECT_LT(at(px, size, size - 1, size - 1, 3), 64);
    EXPECT_EQ(at(px, size, size / 2, 0, 3), 255);
    EXPECT_EQ(at(px, size, 0, size / 2, 3), 255);
    int lit = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const int r = at(px, size, x, y, 0);
        const int g = at(px, size, x, y, 1);
        const int b = at(px, size, x, y, 2);
        ASSERT_LE(std::abs(r - g), 1) << x << "," << y;
        ASSERT_GE(b + 1, r) << x << "," << y;
        lit += b > 0 ? 1 : 0;
      }
    }
    EXPECT_GT(lit, size * size / 5);
  }
}

// Scaling by area keeps the emblem's total light, shrunk or enlarged.
TEST(Icon, ScalingKeepsTheEmblemsLight) {
  const app::IconEmblem& e = app::icon_emblem();
  double emblem = 0;
  for (const uint8_t c : e.rgb) emblem += c;
  const double per_cell = e.width * e.height / (e.columns * e.rows);
  for (const int size : {16, 48, 256}) {
    SCOPED_TRACE(size);
    const std::vector<uint8_t> px = app::artwork_icon(size);
    double icon = 0;
    for (std::size_t i = 0; i < px.size(); ++i) icon += i % 4 == 3 ? 0 : px[i];
    const double expected = emblem * per_cell * size * size;
    EXPECT_NEAR(icon, expected, 0.5 * 3 * size * size);  // each channel rounds by half a step at most
  }
}
