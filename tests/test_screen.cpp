// Tests of the screen primitives, pages and depth buffers: layout, 16-bit wraps, clears and copies.
#include <gtest/gtest.h>

#include <vector>

#include "demo/dbuffer.h"
#include "demo/mcga.h"
#include "demo/render.h"
#include "support/fake_host.h"

using namespace demo;
using testing_support::DemoTest;

// Checks the demo's drawing calls against the raw bytes behind them: screen memory, the palette,
// the off-screen pages and the depth buffers. Each test starts from the base fixture's state plus
// the demo's own setup(), then writes through the demo's functions and reads back directly or
// through their counterparts. Many tests plant a marker value first, so that a clear or copy that
// does too little or too much shows up.
class ScreenTest : public DemoTest {
 protected:
  void SetUp() override {
    DemoTest::SetUp();
    setup();
  }
  uint8_t* screen() { return plat::pc().machine.video.memory(); }
  // Three bytes per entry, so register 5 starts at byte 15.
  const uint8_t* dac(int i) { return &plat::pc().machine.video.palette()[static_cast<std::size_t>(3 * i)]; }
};

TEST_F(ScreenTest, PixelReadsReturnWhatEitherWriteStored) {
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const auto c = static_cast<uint8_t>(x * 7 + y);
      // Alternating the two writers in a checkerboard makes them prove the same layout, row times
      // 320 plus column.
      if ((x + y) % 2 == 0) {
        putpixel(static_cast<int16_t>(x), static_cast<int16_t>(y), c);
      } else {
        setpixel(static_cast<uint16_t>(320 * y + x), c);
      }
      ASSERT_EQ(getpixel(static_cast<int16_t>(x), static_cast<int16_t>(y)), c);
    }
}

TEST_F(ScreenTest, OffsetsWrapAt16BitsWithoutClipping) {
  struct Case {
    int16_t x, y;
    int offset;
  };
  // Offsets are 320 * y + x modulo 65536: row 205 gives 65600, which wraps to 64, and x = 320
  // simply lands on the next row. Row 204 does not wrap, but lies below the 64000 visible bytes.
  const Case cases[] = {{320, 0, 320}, {0, 205, 64}, {-1, 0, 65535}, {100, -1, 65536 - 320 + 100}, {0, 204, 65280}};
  for (const Case& c : cases) {
    putpixel(c.x, c.y, 77);
    EXPECT_EQ(screen()[c.offset], 77) << c.x << "," << c.y;
    EXPECT_EQ(getpixel(c.x, c.y), 77);
    dbputpixel(c.x, c.y, 55);
    EXPECT_EQ(page2[c.offset], 55);
    EXPECT_EQ(dbgetpixel(c.x, c.y), 55);
    screen()[c.offset] = 0;
  }
}

TEST_F(ScreenTest, FillscreenCoversExactlyTheShownBytes) {
  fillscreen(9);
  EXPECT_EQ(getpixel(0, 0), 9);
  EXPECT_EQ(getpixel(319, 199), 9);
  for (int i = 64000; i < 65536; ++i) ASSERT_EQ(screen()[i], 0) << i;
}

TEST_F(ScreenTest, ColourRegistersKeepTheLowSixBits) {
  setpal(5, 63, 0, 0);
  EXPECT_EQ(dac(5)[0], 63);
  // The values are masked, not clamped: 64 becomes 0, while 127 and 255 become 63.
  setpal(6, 64, 127, 255);
  EXPECT_EQ(dac(6)[0], 0);
  EXPECT_EQ(dac(6)[1], 63);
  EXPECT_EQ(dac(6)[2], 63);
}

TEST_F(ScreenTest, ClearzSetsEveryWordOfBothBuffers) {
  zbuffer1[0] = 1;
  zbuffer2[32767] = 2;
  clearz();
  for (int i = 0; i < kZWords; ++i) {
    ASSERT_EQ(zbuffer1[i], 65000);
    ASSERT_EQ(zbuffer2[i], 65000);
  }
}

TEST_F(ScreenTest, PageClearsTouchOnlyTheirSixtyFourThousandBytes) {
  for (auto clear : {&clrpage, &clrpage2}) {
    // Refilled for each function, so the second cannot pass on the first one's result.
    std::fill(page2, page2 + kPage2Alloc, 0xAA);
    clear(page2, 3);
    for (int i = 0; i < kPageBytes; ++i) ASSERT_EQ(page2[i], 3);
    for (int i = kPageBytes; i < kPage2Alloc; ++i) ASSERT_EQ(page2[i], 0xAA);
  }
  std::fill(plasma, plasma + kPlasmaAlloc, 0x11);
  clrpage(plasma, 0);
  EXPECT_EQ(plasma[63999], 0);
  for (int i = kPageBytes; i < kPlasmaBytes; ++i) ASSERT_EQ(plasma[i], 0x11);
}

TEST_F(ScreenTest, ShowpageCopiesThePageAndNothingBeyond) {
  // 31 is odd, so any 256 consecutive bytes differ and a slightly shifted copy would not match.
  for (int i = 0; i < kPage2Alloc; ++i) page2[i] = static_cast<uint8_t>(i * 31);
  showpage(page2);
  EXPECT_EQ(std::vector<uint8_t>(screen(), screen() + 64000), std::vector<uint8_t>(page2, page2 + 64000));
  for (int i = 64000; i < 65536; ++i) ASSERT_EQ(screen()[i], 0);
  EXPECT_EQ(host.frames, 1);
  std::vector<uint8_t> copy(kPageBytes, 0);
  copypage(page2, copy.data());
  EXPECT_EQ(copy, std::vector<uint8_t>(page2, page2 + 64000));
}

TEST_F(ScreenTest, ClearingTheScreenPageBlanksWhatIsShown) {
  fillscreen(8);
  // page1 is the screen memory itself, so no showpage is needed.
  clrpage2(page1, 0);
  EXPECT_EQ(getpixel(160, 100), 0);
}

TEST_F(ScreenTest, SecondInitdbReusesAndClearsThePages) {
  uint8_t* p2 = page2;
  uint8_t* p3 = page3;
  page2[5] = page3[6] = 1;
  page2[64500] = 7;  // the fire margin is not part of the page
  fillscreen(4);
  initdb();
  EXPECT_EQ(page2, p2);
  EXPECT_EQ(page3, p3);
  EXPECT_EQ(page2[5] + page3[6] + getpixel(0, 0), 0);
  EXPECT_EQ(page2[64500], 7);
  EXPECT_EQ(plat::pc().machine.memory.allocations(), 5);
}
