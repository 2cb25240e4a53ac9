// Checks the picture scene's logo asset: its size, its level set and where its content lies.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "support/files.h"

namespace {

constexpr int kStride = 320;

std::vector<std::uint8_t> read_logo() {
  return testing_support::read_bytes(std::string(FLAMECUBE_SOURCE_DIR) + "/assets/logo.raw");
}

// The pixel itself does not count, and positions before the first or after the last stored byte
// are skipped, so the first and last rows can be tested too.
bool litNeighbour(const std::vector<std::uint8_t>& img, int row, int col) {
  for (int dr = -1; dr <= 1; ++dr) {
    for (int dc = -1; dc <= 1; ++dc) {
      const int i = (row + dr) * kStride + col + dc;
      if ((dr != 0 || dc != 0) && i >= 0 && i < int(img.size()) && img[std::size_t(i)] != 0) return true;
    }
  }
  return false;
}

}  // namespace

TEST(LogoAsset, LevelsPlacementAndStarPoint) {
  const std::vector<std::uint8_t> img = read_logo();
  // 28000 bytes are 87 full rows of 320 and half of another, so row 87 ends at column 159.
  ASSERT_EQ(img.size(), 28000u);

  // Faults are counted and checked after the loop, so a failure tells how many pixels are wrong.
  int badLevels = 0, outside = 0, farRight = 0, farRightMisplaced = 0, farRightClustered = 0, lit = 0;
  for (int i = 0; i < int(img.size()); ++i) {
    const int v = img[std::size_t(i)];
    if (v == 0) continue;
    ++lit;
    const int row = i / kStride;
    const int col = i % kStride;
    // The accepted levels are 15, 31, 47 and so on to 255; 0 has already been passed over.
    if (v % 16 != 15) ++badLevels;
    if (col > 180 || row > 87) ++outside;
    if (col > 170) {
      ++farRight;
      // The few pixels right of column 170 must lie in a narrow band of rows and touch no other
      // lit pixel.
      if (row < 52 || row > 57) ++farRightMisplaced;
      if (litNeighbour(img, row, col)) ++farRightClustered;
    }
  }
  EXPECT_EQ(badLevels, 0) << "every byte is 0 or 16k+15";
  EXPECT_EQ(outside, 0) << "content stays in columns 0..180, rows 0..87";
  EXPECT_EQ(farRightMisplaced, 0) << "beyond column 170 only rows 52..57";
  EXPECT_EQ(farRightClustered, 0) << "beyond column 170 only isolated pixels";
  EXPECT_LE(farRight, 6);
  EXPECT_GT(lit, 2000) << "the picture is drawn at all";

  // The downward star point touches the first stored row around column 84, and only there.
  int firstRowLit = 0, firstRowAway = 0;
  for (int col = 0; col < kStride; ++col) {
    if (img[std::size_t(col)] == 0) continue;
    ++firstRowLit;
    // Allows 20 columns to either side of column 84.
    if (col < 64 || col > 104) ++firstRowAway;
  }
  EXPECT_NE(img[84], 0);
  EXPECT_GT(firstRowLit, 0);
  EXPECT_EQ(firstRowAway, 0);
}
