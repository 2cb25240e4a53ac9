// Tests of the flash meter: the swings it counts in small series, a flashing screen and a flashing
// corner, and the whole run's figures that docs/web.md gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "flashes.h"
#include "flashrun.h"

namespace {

using flashcheck::swings;

struct SwingCase {
  const char* name;
  std::vector<double> series;
  std::vector<uint32_t> at;
};

TEST(Flashes, SwingsAreOpposingChangesOfATenthWithTheDarkerSideBelow80Percent) {
  const SwingCase cases[] = {
      {"steady", {0.3, 0.3, 0.3}, {}},
      {"a wobble under a tenth", {0.30, 0.38, 0.31, 0.39, 0.30}, {}},
      {"one step up", {0.1, 0.3, 0.3}, {1}},
      {"a slow climb counts once it reaches a tenth", {0.10, 0.15, 0.21, 0.25}, {2}},
      {"up, down, up", {0.0, 0.5, 0.0, 0.5}, {1, 2, 3}},
      {"two steps the same way are one swing", {0.0, 0.2, 0.4, 0.0}, {1, 3}},
      {"flicker among bright colours", {0.85, 0.97, 0.85, 0.97}, {}},
      {"the darker side just below", {0.79, 0.95, 0.79}, {1, 2}},
  };
  for (const SwingCase& c : cases) EXPECT_EQ(swings(c.series), c.at) << c.name;
}

// A 320 by 200 screen, white where `lit` says so, black elsewhere.
std::vector<uint8_t> screen(bool (*lit)(int x, int y)) {
  std::vector<uint8_t> rgb(320 * 200 * 3);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      if (lit(x, y)) std::fill_n(&rgb[(static_cast<std::size_t>(y) * 320 + x) * 3], 3, 0xFF);
  return rgb;
}

TEST(Flashes, AFlashingScreenAndAFlashingCorner) {
  const auto black = screen([](int, int) { return false; });
  const auto white = screen([](int, int) { return true; });
  const auto corner = screen([](int x, int y) { return x < 80 && y < 50; });
  flashcheck::Meter whole(35);
  flashcheck::Meter part(35);
  for (int i = 0; i < 70; ++i) {
    whole.add(i % 2 == 0 ? black.data() : white.data());
    part.add(i % 2 == 0 ? black.data() : corner.data());
  }
  const flashcheck::Report w = whole.report();
  EXPECT_EQ(w.frames, 70u);
  EXPECT_DOUBLE_EQ(w.largest_jump, 1.0);
  EXPECT_EQ(w.most_swings, 35);  // every frame, within any second of 35
  const flashcheck::Report p = part.report();
  EXPECT_NEAR(p.largest_jump, 1.0 / 16, 1e-9);  // a sixteenth of the screen
  EXPECT_EQ(p.most_swings, 35);
  EXPECT_EQ(p.swing_region, 0);  // the top-left region holds the corner whole
}

// What docs/web.md says of the demo: well under the general flash thresholds (a jump of a tenth of
// the luminance, three flashes of six opposing changes a second).
TEST(Flashes, TheWholeRunFlashesLittle) {
  const flashcheck::Report r = flashcheck::measure_run(1234);
  EXPECT_EQ(r.frames, 2655u);
  EXPECT_LT(r.largest_jump, 0.09);
  EXPECT_LE(r.most_swings, 4);
}

}  // namespace
