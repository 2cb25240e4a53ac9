// Tests of the 16-bit helpers over every 16-bit value.
#include <gtest/gtest.h>

#include "demo/wrap16.h"

using namespace demo;

TEST(Wrap16, NarrowingIsModularOverAllValues) {
  for (int32_t v = -32768; v < 98304; ++v) {  // one and a half turns around the 16-bit circle
    const int32_t low = ((v % 65536) + 65536) % 65536;
    ASSERT_EQ(u16(v), low) << v;
    ASSERT_EQ(s16(v), low >= 32768 ? low - 65536 : low) << v;
  }
}

TEST(Wrap16, ArithmeticWrapsLikeSixteenBitRegisters) {
  for (int32_t a = -32768; a < 32768; ++a) {
    ASSERT_EQ(add16(a, 1), a == 32767 ? -32768 : a + 1);
    ASSERT_EQ(sub16(a, 1), a == -32768 ? 32767 : a - 1);
    ASSERT_EQ(mul16(a, 2), s16(a * 2));
    ASSERT_EQ(sar16(static_cast<int16_t>(a), 8), a >= 0 ? a / 256 : -((-a + 255) / 256));
  }
  EXPECT_EQ(mul16(300, 300), s16(90000));
  EXPECT_EQ(mul16(-32768, -32768), 0);
  EXPECT_EQ(mul16(-32768, -1), -32768);
}
