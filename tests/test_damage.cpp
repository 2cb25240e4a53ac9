// Tests of drawing only what changed: the frames' comparison, the rectangles reported, and both
// drawings of the window (scaled and with the CRT look) giving the same picture as drawing it all.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/common/damage.h"
#include "platform/crt/crt_scaler.h"
#include "platform/sdl/scaler.h"

namespace {

using plat::Damage;
using plat::FrameMemory;
using plat::Rect;
using plat::Span;

// Draws a picture whole and again from its changes alone, and checks that both ways give the same
// pixels. Frame supplies a patterned picture with its palette, FrameMemory compares successive
// frames, and the Damage it returns tells a drawing what to redo. expect_same_as_whole joins these
// steps for the scaler and the CRT drawing. The order of the compare calls matters, because each
// answer is relative to the frame given before.
struct Frame {
  std::vector<uint8_t> pixels;
  std::vector<uint32_t> palette = std::vector<uint32_t>(256);
  int w;
  int h;
  Frame(int width, int height) : pixels(static_cast<std::size_t>(width) * height), w(width), h(height) {
    // The middle byte is 255 - i, so all 256 colours differ and a changed index also changes the
    // colour; entry 3 is 0x6FFC21.
    for (uint32_t i = 0; i < 256; ++i) palette[i] = (i * 37 & 0xFF) << 16 | (255 - i) << 8 | (i * 11 & 0xFF);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) at(x, y) = static_cast<uint8_t>(x * 7 ^ y * 13);
  }
  uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * w + x]; }
  plat::IndexedFrame view() const { return {pixels.data(), w, h, palette.data()}; }
};

TEST(Damage, FramesAreComparedRowByRow) {
  FrameMemory memory;
  Frame f(320, 200);
  EXPECT_TRUE(memory.compare(f.view()).all);  // nothing known yet
  const Damage none = memory.compare(f.view());
  ASSERT_FALSE(none.all);
  for (const Span& s : none.rows) EXPECT_TRUE(s.empty());
  // The same buffer is edited in place, so the differences can show only if the memory kept the
  // earlier pixels and not just their address.
  f.at(10, 5) ^= 1;
  f.at(200, 5) ^= 1;
  f.at(319, 199) ^= 1;
  const Damage some = memory.compare(f.view());
  ASSERT_FALSE(some.all);
  // A span runs from the first changed column to one past the last: changes at 10 and 200 give 10
  // to 201, unchanged pixels between them included.
  EXPECT_EQ(some.rows[5], (Span{10, 201}));
  EXPECT_EQ(some.rows[199], (Span{319, 320}));
  EXPECT_TRUE(some.rows[6].empty());
  f.palette[3] ^= 1;  // another palette: everything
  EXPECT_TRUE(memory.compare(f.view()).all);
  memory.forget();
  EXPECT_TRUE(memory.compare(f.view()).all);
  Frame text(640, 400);  // another size
  EXPECT_TRUE(memory.compare(text.view()).all);
}

TEST(Damage, ChangedRowsBecomeAFewBands) {
  std::vector<Span> rows(100);
  rows[2] = {5, 10};
  rows[3] = {0, 4};
  rows[10] = {50, 60};
  rows[40] = {1, 2};
  rows[41] = {7, 9};
  EXPECT_EQ(plat::bands(rows, 8), (std::vector<Rect>{{0, 2, 10, 2}, {50, 10, 10, 1}, {1, 40, 8, 2}}));
  // Too many: the nearest two join.
  EXPECT_EQ(plat::bands(rows, 2), (std::vector<Rect>{{0, 2, 60, 9}, {1, 40, 8, 2}}));
  EXPECT_EQ(plat::bands(rows, 1), (std::vector<Rect>{{0, 2, 60, 40}}));
  EXPECT_TRUE(plat::bands(std::vector<Span>(5), 8).empty());
  // Rectangles are clipped to 100 by 4 and merged row by row: row 1 keeps 0 to 5 of -5 to 5, while
  // row 2 also meets 90 to 110 and becomes 0 to 100.
  const std::vector<Span> painted = plat::painted_rows({{-5, 1, 10, 2}, {90, 2, 20, 1}}, 100, 4);
  EXPECT_EQ(painted, (std::vector<Span>{{}, {0, 5}, {0, 100}, {}}));
}

// Draws `a` whole, then `b` over it with the damage between them and `paint` painted over first;
// the result must be `b` drawn whole.
using Draw = std::function<std::vector<Rect>(const plat::IndexedFrame&, uint32_t*, const Damage&)>;

// Both frames need the same size and palette, or the comparison reports everything and the check
// stops; paint must lie inside size, as its coordinates index the buffer directly.
void expect_same_as_whole(const std::string& what, plat::Size size, const Draw& draw, const Frame& a, const Frame& b,
                          Rect paint) {
  std::vector<uint32_t> whole(static_cast<std::size_t>(size.w) * size.h);
  {
    FrameMemory fresh;
    fresh.compare(b.view());
    draw(b.view(), whole.data(), {});
  }
  std::vector<uint32_t> partial(whole.size());
  FrameMemory memory;
  draw(a.view(), partial.data(), memory.compare(a.view()));
  for (int y = paint.y; y < paint.y + paint.h; ++y)
    for (int x = paint.x; x < paint.x + paint.w; ++x) partial[static_cast<std::size_t>(y) * size.w + x] = 0x00FF00FFu;
  Damage damage = memory.compare(b.view());
  ASSERT_FALSE(damage.all) << what;
  // The comparison knows only the frames, so the painted area is added by hand; otherwise its
  // colour could stay in the picture.
  damage.painted.push_back(paint);
  const std::vector<Rect> drawn = draw(b.view(), partial.data(), damage);
  int wrong = 0;
  for (std::size_t i = 0; i < whole.size(); ++i) wrong += whole[i] != partial[i];
  EXPECT_EQ(wrong, 0) << what;
  // Less was drawn than all of it, and within the picture.
  long area = 0;
  // A drawing that redid everything would pass the pixel comparison, so the summed area must also
  // stay below the whole; overlapping rectangles count twice.
  for (const Rect& r : drawn) {
    area += static_cast<long>(r.w) * r.h;
    EXPECT_GE(r.x, 0);
    EXPECT_LE(r.x + r.w, size.w);
  }
  EXPECT_LT(area, static_cast<long>(size.w) * size.h) << what;
}

TEST(Damage, DrawingWhatChangedGivesTheWholePicture) {
  // The frames: a block moved, a row changed at both ends, one pixel at the corner.
  const auto changed = [](Frame f) {
    for (int y = 60; y < 90; ++y)
      for (int x = 100; x < 140; ++x) f.at(x, y) = static_cast<uint8_t>(x + y);
    f.at(0, 150) ^= 0x55;
    f.at(f.w - 1, 150) ^= 0x55;
    f.at(f.w - 1, f.h - 1) ^= 0x55;
    return f;
  };
  for (const plat::Scaling scaling : {plat::Scaling::sharp, plat::Scaling::integer, plat::Scaling::smooth}) {
    // Neither side is a whole multiple of the 320 by 200 frame: the ratios are 3.125 and 3.5.
    const plat::Size size{1000, 700};
    plat::Scaler scaler;
    const Draw draw = [&](const plat::IndexedFrame& f, uint32_t* out, const Damage& d) {
      return scaler.draw(f, scaling, size, out, size.w * 4, d);
    };
    expect_same_as_whole(plat::scaling_name(scaling), size, draw, Frame(320, 200), changed(Frame(320, 200)),
                         {900, 600, 80, 50});
  }
  struct CrtCase {
    int width;
    plat::crt::Mask mask;
    int rows;
  };
  for (const CrtCase c : {CrtCase{320, plat::crt::Mask::grille, 2}, CrtCase{320, plat::crt::Mask::shadow, 3},
                          CrtCase{640, plat::crt::Mask::grille, 3}}) {
    const plat::Size size = plat::crt::picture_size(c.rows);
    plat::crt::CrtScaler crt;
    // The scaler is captured by reference, so whatever it keeps carries over between the three
    // drawings of one case, while each case starts with a new one.
    const Draw draw = [&](const plat::IndexedFrame& f, uint32_t* out, const Damage& d) {
      return crt.draw(f, c.mask, size, out, size.w * 4, d);
    };
    expect_same_as_whole("crt " + std::to_string(c.width) + " " + plat::crt::mask_name(c.mask), size, draw,
                         Frame(c.width, c.width * 5 / 8), changed(Frame(c.width, c.width * 5 / 8)),
                         {size.w - 300, size.h - 100, 280, 90});
  }
}

}  // namespace
