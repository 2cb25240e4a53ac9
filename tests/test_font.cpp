// Tests for the console font's shape invariants: lit glyphs, a blank space, a free cursor row, no look-alikes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "../src/platform/common/font8x16.h"

namespace {

// The table starts at the space, so 'A' (0x41) reads entry 33. Nothing checks the range: ch must
// lie from 0x20 to 0x7E.
const uint8_t* glyphOf(int ch) { return plat::kFont8x16[ch - 0x20]; }

bool isBlank(const uint8_t* glyph) {
  return std::all_of(glyph, glyph + 16, [](uint8_t row) { return row == 0; });
}

TEST(Font8x16, GlyphsAreDistinctLitWhereTheyShouldBeAndLeaveTheCursorRowFree) {
  // 0x7F - 0x20 is 95 entries, checked while compiling, so the loops below cannot read past the
  // table.
  static_assert(std::size(plat::kFont8x16) == 0x7F - 0x20);
  EXPECT_TRUE(isBlank(glyphOf(' ')));
  for (int ch = 0x20; ch <= 0x7E; ++ch) {
    SCOPED_TRACE(testing::Message() << "character '" << static_cast<char>(ch) << "'");
    if (ch != ' ') {
      EXPECT_FALSE(isBlank(glyphOf(ch))) << "every letter, digit and sign shows something";
    }
    EXPECT_EQ(glyphOf(ch)[15], 0) << "row 15 belongs to the cursor";
    // Starting at ch + 1 compares each pair once and keeps a glyph from being matched with itself.
    for (int other = ch + 1; other <= 0x7E; ++other) {
      EXPECT_NE(std::memcmp(glyphOf(ch), glyphOf(other), 16), 0)
          << "same bitmap as '" << static_cast<char>(other) << "'";
    }
  }
}

}  // namespace
