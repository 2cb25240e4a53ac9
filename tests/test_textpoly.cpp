// Tests of the textured depth-tested triangle fill: the worked pixel sets, depth rules, buffer
// choice, the depth accumulator's wrap, agreement with a literal model, and off-page safety.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <ostream>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "demo/dbuffer.h"
#include "demo/render.h"
#include "demo/wrap16.h"

namespace {

using demo::s16;
using demo::u16;

// Draws triangles with demo::textpoly and checks which pixels, texels and depth words result. The
// fill works on global buffer pointers, so each fixture owns its buffers and lends them to those
// globals through FillBuffers for the length of one test. TextpolyTest uses a texture whose bytes
// encode their own position, which lets drawn and depth turn raw memory back into coordinates for
// hand-worked cases. LiteralFill is a second, plain implementation that random triangles are
// compared with, byte for byte. OffPage surrounds the same buffers with guard areas to catch stray
// writes from extreme coordinates.
constexpr int kW = 320;
constexpr int kH = 200;
// The cleared depth lies below the largest word, so depths from 65000 to 65535 fail even where
// nothing has been drawn.
constexpr uint16_t kFar = 65000;

struct V {  // one corner as textpoly takes it
  int16_t x, y, u, v, z;
};

// textpoly takes the three screen positions first, then the three texture positions, then the
// depths; this regroups them from whole corners.
void fill(const V& a, const V& b, const V& c) {
  demo::textpoly(a.x, a.y, b.x, b.y, c.x, c.y, a.u, a.v, b.u, b.v, c.u, c.v, a.z, b.z, c.z);
}

// Points the fill's globals at buffers of the sizes the program allocates, and restores them.
class FillBuffers {
 public:
  // The old pointers are saved in the initializer list, before the body overwrites the globals.
  FillBuffers(uint8_t* page, uint16_t* z1, uint16_t* z2, uint8_t* texture)
      : page2_(demo::page2), z1_(demo::zbuffer1), z2_(demo::zbuffer2), plasma_(demo::plasma) {
    demo::page2 = page;
    demo::zbuffer1 = z1;
    demo::zbuffer2 = z2;
    demo::plasma = texture;
  }
  ~FillBuffers() {
    demo::page2 = page2_;
    demo::zbuffer1 = z1_;
    demo::zbuffer2 = z2_;
    demo::plasma = plasma_;
  }
  // A copy would restore the globals a second time, possibly while another object still has its
  // buffers installed.
  FillBuffers(const FillBuffers&) = delete;
  FillBuffers& operator=(const FillBuffers&) = delete;

 private:
  uint8_t* page2_;
  uint16_t* z1_;
  uint16_t* z2_;
  uint8_t* plasma_;
};

// Texel (u, v) for u < 16, v < 15 holds 1 + u + 16 v, unique and non-zero; the rest is 255.
uint8_t code(int u, int v) { return static_cast<uint8_t>(1 + u + 16 * v); }

class TextpolyTest : public ::testing::Test {
 protected:
  TextpolyTest()
      : page(demo::kPage2Alloc, 0),
        z1(demo::kZWords, kFar),
        z2(demo::kZWords, kFar),
        texture(demo::kPlasmaAlloc, 255),
        buffers(page.data(), z1.data(), z2.data(), texture.data()) {
    // The highest code is 1 + 15 + 16 * 14 = 240, so 255 stays distinct: drawn would decode it as
    // (14, 15), a row that no coded texel has.
    for (int v = 0; v < 15; ++v) {
      for (int u = 0; u < 16; ++u) texture[256 * v + u] = code(u, v);
    }
  }

  using Texel = std::pair<int, int>;
  using Pixel = std::pair<int, int>;  // (x, y)

  // Every set page pixel and the texel it shows.
  std::map<Pixel, Texel> drawn() const {
    std::map<Pixel, Texel> out;
    for (int i = 0; i < demo::kPageBytes; ++i) {
      // Zero means untouched, which works because no texel of the fixture's texture is zero unless
      // a test clears it.
      if (page[i] == 0) continue;
      const int c = page[i] - 1;
      out[{i % kW, i / kW}] = {c % 16, c / 16};
    }
    return out;
  }

  // Reads the word that the fill uses for this pixel, so two pixels 32768 apart give the same
  // answer.
  uint16_t depth(int x, int y) const {
    const int word = (kW * y + x) % demo::kZWords;
    return x > 159 ? z2[word] : z1[word];
  }

  std::vector<uint8_t> page;
  std::vector<uint16_t> z1, z2;
  std::vector<uint8_t> texture;
  // Declared last so that it is destroyed first: the globals get their old pointers back before
  // the vectors free their memory.
  FillBuffers buffers;
};

TEST_F(TextpolyTest, SmallTriangleSetsThirteenPixelsInEveryVertexOrder) {
  // Column 2 belongs to both halves of the triangle. The left half paints rows 0 to 2; the right
  // half covers rows 0 to 4, but at equal depth it only adds rows 3 and 4, which is why the texels
  // jump there.
  const std::map<Pixel, Texel> expected = {
      {{0, 0}, {0, 0}},                                                        // column 0
      {{1, 0}, {1, 0}}, {{1, 1}, {0, 1}},                                      // column 1
      {{2, 0}, {2, 0}}, {{2, 1}, {1, 1}}, {{2, 2}, {0, 3}}, {{2, 3}, {1, 4}},  // column 2
      {{2, 4}, {0, 6}}, {{3, 0}, {6, 0}}, {{3, 1}, {5, 1}}, {{3, 2}, {4, 3}},  // column 3
      {{4, 0}, {7, 0}}, {{4, 1}, {6, 1}},                                      // column 4
  };
  std::array<V, 3> corners = {V{0, 0, 0, 0, 100}, V{2, 4, 0, 8, 100}, V{4, 0, 8, 0, 100}};
  // next_permutation visits all six orders only when it starts from the sorted one; the x values
  // 0, 2 and 4 are distinct, so they can serve as the key.
  std::sort(corners.begin(), corners.end(), [](const V& a, const V& b) { return a.x < b.x; });
  int orders = 0;
  do {
    std::fill(page.begin(), page.end(), 0);
    // Without this the second order would draw nothing, since its depth of 100 would equal the
    // words left by the first.
    std::fill(z1.begin(), z1.end(), kFar);
    fill(corners[0], corners[1], corners[2]);
    EXPECT_EQ(drawn(), expected) << "order starting at x " << corners[0].x << ", " << corners[1].x;
    ++orders;
  } while (std::next_permutation(corners.begin(), corners.end(), [](const V& a, const V& b) { return a.x < b.x; }));
  EXPECT_EQ(orders, 6);
}

TEST_F(TextpolyTest, FallingDepthTriangleColumnsTenAndFourteen) {
  fill({10, 10, 0, 0, 300}, {10, 14, 0, 4, 200}, {14, 10, 4, 0, 100});
  const auto got = drawn();
  EXPECT_EQ(got.size(), 15u);
  // The drop from 300 to 200 is spread over the five rows covered, 20 a row, so the last row holds
  // 220 and never reaches the corner's 200.
  const int depths[] = {300, 280, 260, 240, 220};
  const Texel texels[] = {{0, 0}, {0, 0}, {0, 1}, {0, 2}, {0, 3}};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(depth(10, 10 + k), depths[k]) << "row " << 10 + k;
    EXPECT_EQ(got.at({10, 10 + k}), texels[k]) << "row " << 10 + k;
  }
  for (int y = 0; y < kH; ++y) {
    if (y != 10) {
      EXPECT_EQ(got.count({14, y}), 0u) << "row " << y;
    }
  }
  // The last column is still one fifth of the way from its corner to the opposite edge: 100 + (300
  // - 100) * 1 / 5 = 140.
  EXPECT_EQ(depth(14, 10), 140);
  EXPECT_EQ(got.at({14, 10}), Texel(4, 0));
}

struct RowCase {
  const char* name;
  int16_t z1, z2, z3;
  std::array<int, 7> texel_columns;
  std::array<int, 7> depths;
};

// Lets GoogleTest name the case in its output instead of printing the struct's bytes.
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class RowTriangle : public TextpolyTest, public ::testing::WithParamInterface<RowCase> {};

// One row: column 3 is drawn by both parts; the right part wins only when it is nearer.
TEST_P(RowTriangle, OnePixelPerColumn) {
  const RowCase& c = GetParam();
  fill({0, 5, 0, 0, c.z1}, {3, 5, 3, 0, c.z2}, {6, 5, 6, 0, c.z3});
  const auto got = drawn();
  EXPECT_EQ(got.size(), 7u);
  for (int x = 0; x < 7; ++x) {
    // Stops here when a pixel is missing, because at would throw on the absent key.
    ASSERT_EQ(got.count({x, 5}), 1u) << "column " << x;
    EXPECT_EQ(got.at({x, 5}), Texel(c.texel_columns[x], 0)) << "column " << x;
    EXPECT_EQ(depth(x, 5), c.depths[x]) << "column " << x;
  }
}

// In column 3 the left part is three quarters along, giving texel 3 * 3 / 4 = 2, and the right
// part gives texel 3. With falling depths the left writes 100 - 30 / 4 = 93 and the right's 90
// beats it; with equal depths the left's texel 2 stays.
INSTANTIATE_TEST_SUITE_P(
    Depths, RowTriangle,
    ::testing::Values(RowCase{"equal", 100, 100, 100, {0, 0, 1, 2, 4, 5, 6}, {100, 100, 100, 100, 100, 100, 100}},
                      RowCase{"falling", 100, 90, 80, {0, 0, 1, 3, 4, 5, 6}, {100, 98, 95, 90, 87, 85, 82}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextpolyTest, OneColumnDrawsNothing) {
  fill({5, 0, 0, 0, 100}, {5, 100, 3, 3, 100}, {5, 199, 6, 6, 100});
  // Column 300 repeats the check for the second depth buffer.
  fill({300, 199, 0, 0, 100}, {300, 0, 3, 3, 100}, {300, 50, 6, 6, 100});
  EXPECT_TRUE(drawn().empty());
  EXPECT_TRUE(std::all_of(z1.begin(), z1.end(), [](uint16_t w) { return w == kFar; }));
  EXPECT_TRUE(std::all_of(z2.begin(), z2.end(), [](uint16_t w) { return w == kFar; }));
}

TEST_F(TextpolyTest, TransparentTexelsStillHideWhatIsBehind) {
  std::vector<uint8_t> keep = texture;
  std::fill(texture.begin(), texture.end(), 0);
  fill({20, 20, 0, 0, 300}, {20, 40, 0, 8, 300}, {40, 20, 8, 0, 300});
  EXPECT_TRUE(drawn().empty());
  // The depth word is written before the texel is looked at, so an all-zero texture leaves 300
  // here with no pixel set.
  EXPECT_EQ(depth(20, 20), 300);
  EXPECT_EQ(depth(25, 25), 300);

  texture = keep;
  fill({20, 20, 0, 0, 400}, {20, 40, 0, 8, 400}, {40, 20, 8, 0, 400});  // behind: hidden
  EXPECT_TRUE(drawn().empty());
  fill({20, 20, 0, 0, 200}, {20, 40, 0, 8, 200}, {40, 20, 8, 0, 200});  // in front: drawn
  EXPECT_FALSE(drawn().empty());
}

TEST_F(TextpolyTest, EqualDepthDoesNotPass) {
  const V a{50, 60, 0, 0, 500}, b{70, 90, 3, 9, 520}, c{90, 55, 9, 2, 480};
  fill(a, b, c);
  const std::vector<uint8_t> first_page = page;
  // All columns lie between 50 and 90, so the first depth buffer is the only one concerned.
  const std::vector<uint16_t> first_z = z1;
  ASSERT_FALSE(drawn().empty());
  std::fill(texture.begin(), texture.end(), 7);  // a second pass would now show 7s
  fill(a, b, c);
  EXPECT_EQ(page, first_page);
  EXPECT_EQ(z1, first_z);
}

TEST_F(TextpolyTest, ColumnsUpTo159UseTheFirstBufferTheRestTheSecond) {
  // The triangle straddles the boundary at one constant depth, so each column can be checked in
  // both buffers: written in its own and still clear in the other.
  fill({156, 0, 0, 0, 100}, {156, 6, 0, 6, 100}, {163, 0, 7, 0, 100});
  for (int x = 156; x <= 162; ++x) {
    const int word = x;  // row 0
    if (x <= 159) {
      EXPECT_EQ(z1[word], 100) << "column " << x;
      EXPECT_EQ(z2[word], kFar) << "column " << x;
    } else {
      EXPECT_EQ(z1[word], kFar) << "column " << x;
      EXPECT_EQ(z2[word], 100) << "column " << x;
    }
  }
}

// 32768 = 102 rows and 128 columns: pixel (130, 110) and pixel (2, 8) share a word.
TEST_F(TextpolyTest, DepthWordsWrapEvery32768Pixels) {
  // Two corners coincide, which leaves a strip of one row: pixels (130, 110) and (131, 110) at
  // depth 100.
  fill({130, 110, 0, 0, 100}, {130, 110, 0, 0, 100}, {131, 110, 1, 0, 100});
  ASSERT_EQ(z1[(kW * 110 + 130) % demo::kZWords], 100);
  // This triangle is at 200, behind the strip. Pixel (130, 110) is word 35330 - 32768 = 2562,
  // which is also 320 * 8 + 2, so the two shared pixels must stay hidden while their neighbours
  // are drawn.
  fill({1, 7, 0, 0, 200}, {1, 10, 0, 3, 200}, {4, 7, 3, 0, 200});
  const auto got = drawn();
  EXPECT_EQ(got.count({2, 8}), 0u);  // shares its word with (130, 110)
  EXPECT_EQ(got.count({3, 8}), 0u);  // and with (131, 110)
  EXPECT_EQ(got.count({1, 8}), 1u);
  EXPECT_EQ(got.count({2, 7}), 1u);
}

struct DepthCase {
  int16_t z;
  bool drawn;
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << "depth word " << u16(c.z); }

class DepthLimit : public TextpolyTest, public ::testing::WithParamInterface<DepthCase> {};

// Depths compare as unsigned words against the cleared 65000.
TEST_P(DepthLimit, AgainstClearedBuffer) {
  const int16_t z = GetParam().z;
  fill({0, 0, 0, 0, z}, {0, 3, 0, 3, z}, {3, 0, 3, 0, z});
  EXPECT_EQ(!drawn().empty(), GetParam().drawn) << "depth " << u16(z);
}

// The values bracket two limits: 32768 is where a signed comparison would change its answer, and
// 64999 (-537 as a signed value) is the last depth below the cleared word.
INSTANTIATE_TEST_SUITE_P(Words, DepthLimit,
                         ::testing::Values(DepthCase{100, true}, DepthCase{32767, true}, DepthCase{s16(32768), true},
                                           DepthCase{s16(64999), true}, DepthCase{s16(65000), false},
                                           DepthCase{-1, false}));

TEST_F(TextpolyTest, NegativeDepthIsFartherThanAnyPositive) {
  fill({0, 0, 0, 0, 1000}, {0, 3, 0, 3, 1000}, {3, 0, 3, 0, 1000});
  // Only the page is cleared; the depth words of 1000 stay, and -5 is compared with them as 65531.
  std::fill(page.begin(), page.end(), 0);
  fill({0, 0, 0, 0, -5}, {0, 3, 0, 3, -5}, {3, 0, 3, 0, -5});
  EXPECT_TRUE(drawn().empty());
}

// A column whose depth grows by 150 over 101 rows: the 8.8 accumulator wraps at row 87 and
// the depth there drops by 256.
TEST_F(TextpolyTest, DepthAccumulatorWrapsAlongLongSpans) {
  // The right half covers column 1 over 101 rows with a step of 150 * 256 / 101 = 380. Row 86
  // accumulates 32680, or 127 whole units. Row 87 reaches 33060, which wraps to -32476 and shifts
  // down to -127, giving 873.
  fill({0, 0, 0, 0, 1000}, {1, 100, 0, 0, 1150}, {2, 0, 0, 0, 1000});
  EXPECT_EQ(depth(1, 86), 1127);
  EXPECT_EQ(depth(1, 87), 873);
  EXPECT_EQ(depth(1, 100), 892);
  EXPECT_EQ(depth(1, 101), kFar);
}

// The fill as its rules describe it, literally: 16-bit wraps, the unsigned row offsets, no
// clipping. Valid only for the input the scenes give it.
class LiteralFill {
 public:
  LiteralFill(uint8_t* page, uint16_t* z1, uint16_t* z2, const uint8_t* tex)
      : page_(page), z1_(z1), z2_(z2), tex_(tex) {}

  void textpoly(V a, V b, V c) const {
    // Orders the corners by x. The choice between two corners in the same column matters, because
    // the left part starts at a and the rounding follows from it.
    if (b.x < c.x && b.x < a.x) std::swap(a, b);
    if (c.x < b.x && c.x < a.x) std::swap(a, c);
    if (c.x < b.x) std::swap(b, c);
    if (c.x < a.x) std::swap(a, c);
    // A triangle one column wide draws nothing, and the division by c.x - a.x below would be by
    // zero.
    if (c.x <= a.x) return;
    auto at4 = [&](int16_t p1, int16_t p3) {
      // The product is cut to 16 bits before the division. A difference of 6000 across 100 columns
      // gives 600000, which wraps to 10176; the fill has to reproduce that result.
      return demo::add16(p1, demo::mul16(demo::sub16(p3, p1), demo::sub16(b.x, a.x)) / demo::sub16(c.x, a.x));
    };
    // p4 is the point on the long edge from a to c in b's column; it splits the triangle into a
    // left and a right part.
    const V p4{b.x, at4(a.y, c.y), at4(a.u, c.u), at4(a.v, c.v), at4(a.z, c.z)};
    const int16_t nl = demo::add16(demo::sub16(b.x, a.x), 1);
    // The divisor is one more than the distance, so the left part stops short of b's column: with
    // a at 0 and b at 3, the last column uses 3 / 4.
    for (int16_t x = a.x; x <= b.x; ++x) column(x, a, p4, b, demo::sub16(x, a.x), nl);
    const int16_t nr = demo::add16(demo::sub16(c.x, b.x), 1);
    // Column b.x is drawn again. Measured from c, t starts at the full nr here and falls to 1 at
    // c's own column.
    for (int16_t x = b.x; x <= c.x; ++x) {
      column(x, c, p4, b, demo::add16(demo::sub16(c.x, x), 1), nr);
    }
  }

 private:
  // Division truncates toward zero, so -10 * 3 / 4 gives -7 and not -8.
  static int16_t part(int16_t d, int16_t t, int16_t n) { return s16(demo::mul16(d, t) / n); }

  // Fills one column between the edges from bse to p4 and from bse to p2, at t / n of the way
  // along both.
  void column(int16_t x, const V& bse, const V& p4, const V& p2, int16_t t, int16_t n) const {
    using demo::add16;
    using demo::sub16;
    int16_t hy = part(sub16(p4.y, bse.y), t, n), ly = part(sub16(p2.y, bse.y), t, n);
    int16_t begu = add16(bse.u, part(sub16(p4.u, bse.u), t, n));
    int16_t endu = add16(bse.u, part(sub16(p2.u, bse.u), t, n));
    int16_t begv = add16(bse.v, part(sub16(p4.v, bse.v), t, n));
    int16_t endv = add16(bse.v, part(sub16(p2.v, bse.v), t, n));
    int16_t begz = add16(bse.z, part(sub16(p4.z, bse.z), t, n));
    int16_t endz = add16(bse.z, part(sub16(p2.z, bse.z), t, n));
    // Puts the upper end first. Texture and depth ends must swap along with the rows, or they
    // would run the wrong way down the column.
    if (hy > ly) {
      std::swap(hy, ly);
      std::swap(begu, endu);
      std::swap(begv, endv);
      std::swap(begz, endz);
    }
    // Makes the lower end exclusive, so a column whose edges meet still has a length of 1 and the
    // divisions below are defined.
    ly = add16(ly, 1);
    const int16_t len = sub16(ly, hy);
    uint16_t* zb = x > 159 ? z2_ : z1_;
    // Steps are in 1/256 units. The multiplication is done in 32 bits because even a difference of
    // 150 gives 38400, too large for a signed 16-bit value; only the quotient is narrowed.
    const int16_t uinc = s16((int32_t{sub16(endu, begu)} * 256) / len);
    const int16_t vinc = s16((int32_t{sub16(endv, begv)} * 256) / len);
    const int16_t zinc = s16((int32_t{sub16(endz, begz)} * 256) / len);
    int16_t ucnt = 0, vcnt = 0, zcnt = 0;
    const uint16_t sly = u16(320 * add16(bse.y, ly));
    // Row offsets have to be unsigned: row 199 begins at 63680, which would be negative as a
    // signed word and break the comparison.
    for (uint16_t yloop = u16(320 * add16(bse.y, hy)); yloop < sly; yloop = u16(yloop + 320)) {
      // The shift rounds down for negative counts, so a step of -170 lowers the coordinate by 1
      // already on the second row.
      const int16_t textx = add16(ucnt >> 8, begu);
      const int16_t texty = add16(vcnt >> 8, begv);
      const int16_t nuvz = add16(zcnt >> 8, begz);
      uint16_t& word = zb[u16(yloop + x) % 32768];
      if (u16(nuvz) < word) {
        word = u16(nuvz);
        // The texel index wraps to 16 bits, which folds negative coordinates back into the 65536
        // texels: u = -1, v = 0 reads index 65535.
        const uint8_t col = tex_[u16(256 * texty + textx)];
        if (col != 0) page_[u16(yloop + x)] = col;
      }
      ucnt = add16(ucnt, uinc);
      vcnt = add16(vcnt, vinc);
      zcnt = add16(zcnt, zinc);
    }
  }

  uint8_t* page_;
  uint16_t* z1_;
  uint16_t* z2_;
  const uint8_t* tex_;
};

// Random triangles on the page, filled and checked against the literal rules, in batches: with
// the scenes' ranges of texture coordinates and depths (some sharing a column or a row), and with
// coordinates and depths so far apart that their products wrap in 16 bits (rows stay within it, as
// the literal rules need): the fill keeps those wraps. Depths start over after each batch, so
// that they keep passing.
struct RandomFills {
  const char* name;
  unsigned seed;
  int triangles;
  int batch;
  int uv_lo, u_hi, v_hi;  // texture coordinates from uv_lo to u_hi and v_hi
  int z_lo, z_hi;
  bool shared_edges;
};

TEST_F(TextpolyTest, AgreesWithTheLiteralRules) {
  // In the second case coordinate differences reach 6000 over as many as 100 columns, far beyond
  // what a 16-bit product can hold.
  const RandomFills cases[] = {
      {"on the page", 12345, 3000, 100, -20, 200, 120, 300, 900, true},
      {"products wrap", 777, 1000, 50, -3000, 3000, 3000, -32768, 32767, false},
  };
  for (const RandomFills& c : cases) {
    SCOPED_TRACE(c.name);
    std::fill(page.begin(), page.end(), 0);
    std::fill(z1.begin(), z1.end(), kFar);
    std::fill(z2.begin(), z2.end(), kFar);
    std::mt19937 rng(c.seed);
    for (auto& t : texture) t = static_cast<uint8_t>(rng() % 8 == 0 ? 0 : rng());
    // The copies are taken after the clearing, so both fills start from identical buffers; the
    // texture is shared because it is only read.
    std::vector<uint8_t> ref_page = page;
    std::vector<uint16_t> ref_z1 = z1, ref_z2 = z2;
    const LiteralFill literal(ref_page.data(), ref_z1.data(), ref_z2.data(), texture.data());
    auto pick = [&](int lo, int hi) { return s16(lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1))); };
    for (int i = 0; i < c.triangles; ++i) {
      // The largest origin plus the largest offset is 319 across and 199 down, so every corner is
      // on the page, as the literal rules require.
      const int ox = pick(0, 219), oy = pick(0, 99);
      std::array<V, 3> t;
      for (V& v : t) {
        v = {s16(ox + pick(0, 100)), s16(oy + pick(0, 100)), pick(c.uv_lo, c.u_hi), pick(c.uv_lo, c.v_hi),
             pick(c.z_lo, c.z_hi)};
      }
      // Random corners rarely line up, so every seventh triangle is given two corners in one
      // column, and below every eleventh two in one row.
      if (c.shared_edges && i % 7 == 0) t[1].x = t[0].x;
      if (c.shared_edges && i % 11 == 0) t[2].y = t[1].y;
      fill(t[0], t[1], t[2]);
      literal.textpoly(t[0], t[1], t[2]);
      // Comparing after every triangle makes the reported index the one that caused the
      // difference, not a later one.
      ASSERT_EQ(page, ref_page) << "triangle " << i;
      ASSERT_EQ(z1, ref_z1) << "triangle " << i;
      ASSERT_EQ(z2, ref_z2) << "triangle " << i;
      if (i % c.batch == c.batch - 1) {
        std::fill(z1.begin(), z1.end(), kFar);
        std::fill(z2.begin(), z2.end(), kFar);
        // The reference depths must be cleared at the same moment, or the next comparison would
        // fail. The pages are left to accumulate.
        ref_z1 = z1;
        ref_z2 = z2;
      }
    }
  }
}

// Input no scene produces: far off the page, wider than 16 bits allows, huge texture
// coordinates and depths.
std::vector<std::array<V, 3>> wild_triangles() {
  // From kMin to kMax is 65535 columns, a distance that reads as -1 once it is cut to a signed
  // 16-bit value.
  constexpr int16_t kMin = -32768, kMax = 32767;
  return {
      {V{-30000, 10, 0, 0, 100}, V{-29000, 150, 5, 5, 100}, V{-28000, 40, 9, 9, 100}},
      {V{kMin, 0, 0, 0, 100}, V{kMax, 199, 50, 50, 100}, V{0, 100, 99, 0, 100}},  // 65535 wide
      {V{kMin, kMin, kMin, kMin, 1}, V{kMax, kMax, kMax, kMax, 1}, V{0, kMax, 0, kMin, 1}},
      {V{0, kMin, 0, 0, 10}, V{100, kMax, 100, 100, 10}, V{319, kMin, 0, 100, 10}},
      {V{0, 0, 0, 0, 200}, V{318, 199, 50, 90, 300}, V{319, 0, 90, 0, 400}},  // y product wraps
      {V{300, -50, 0, 0, 300}, V{400, 250, 60, 60, 300}, V{600, 100, 90, 30, 300}},
      {V{-5, -5, 30000, -30000, 900}, V{160, 260, -30000, 30000, 50}, V{330, 60, 0, 0, kMin}},
      {V{160, 0, 0, 0, 100}, V{160, 199, 0, 0, 100}, V{161, kMax, 0, 0, 100}},
      {V{kMax, 0, 0, 0, 100}, V{kMax, 199, 0, 0, 100}, V{kMin, 100, 0, 0, 100}},
      {V{-1, kMin, 0, 0, 500}, V{0, kMax, 255, 255, 500}, V{1, 0, 0, 0, 500}},
  };
}

// Every buffer sits inside a poisoned block; nothing outside may change.
class OffPage : public ::testing::Test {
 protected:
  // Wider than any 16-bit offset, so a stray index that wrapped, whether signed or unsigned, still
  // lands inside the block where the check can see it.
  static constexpr int kGuard = 70000;
  static constexpr uint8_t kPoison = 0xA5;

  OffPage()
      : page_block(kGuard + demo::kPage2Alloc + kGuard, kPoison),
        z1_block(kGuard + demo::kZWords + kGuard, 0xA5A5),
        z2_block(kGuard + demo::kZWords + kGuard, 0xA5A5),
        tex_block(kGuard + demo::kPlasmaAlloc + kGuard, kPoison),
        buffers(page_block.data() + kGuard, z1_block.data() + kGuard, z2_block.data() + kGuard,
                tex_block.data() + kGuard) {
    // Only the visible page is zeroed; the rest of its allocation keeps the poison and so acts as
    // part of the guard.
    std::fill_n(page_block.begin() + kGuard, demo::kPageBytes, 0);
    std::fill_n(z1_block.begin() + kGuard, demo::kZWords, kFar);
    std::fill_n(z2_block.begin() + kGuard, demo::kZWords, kFar);
    std::mt19937 rng(7);
    // Setting the lowest bit makes every texel non-zero, so no write to the page is skipped as
    // transparent.
    std::generate_n(tex_block.begin() + kGuard, demo::kPlasmaAlloc, [&] { return static_cast<uint8_t>(rng() | 1); });
  }

  // The page's 64000 bytes may change; its fire margin and everything around may not.
  void expect_guards_intact() const {
    // Generic so that one check serves both the byte blocks and the word blocks.
    auto poisoned = [](auto first, auto last, auto value) {
      return std::all_of(first, last, [value](auto b) { return b == value; });
    };
    const auto page_end = page_block.begin() + kGuard + demo::kPageBytes;
    EXPECT_TRUE(poisoned(page_block.begin(), page_block.begin() + kGuard, kPoison));
    EXPECT_TRUE(poisoned(page_end, page_block.end(), kPoison));
    for (const auto* z : {&z1_block, &z2_block}) {
      // The depth words between the guards are meant to change, so just the two margins are
      // compared.
      EXPECT_TRUE(poisoned(z->begin(), z->begin() + kGuard, uint16_t{0xA5A5}));
      EXPECT_TRUE(poisoned(z->end() - kGuard, z->end(), uint16_t{0xA5A5}));
    }
    EXPECT_TRUE(poisoned(tex_block.begin(), tex_block.begin() + kGuard, kPoison));
    EXPECT_TRUE(poisoned(tex_block.end() - kGuard, tex_block.end(), kPoison));
  }

  std::vector<uint8_t> page_block;
  std::vector<uint16_t> z1_block, z2_block;
  std::vector<uint8_t> tex_block;
  FillBuffers buffers;
};

TEST_F(OffPage, WildTrianglesStayInsideTheBuffers) {
  const auto wild = wild_triangles();
  for (std::size_t i = 0; i < wild.size(); ++i) {
    const auto& c = wild[i];
    fill(c[0], c[1], c[2]);
    // Another corner order gives the sort different input for the same shape.
    fill(c[2], c[0], c[1]);
    SCOPED_TRACE(i);
    // Checked after each triangle, so the traced index names the one that wrote outside.
    expect_guards_intact();
  }
}

TEST_F(OffPage, RandomFarOffTrianglesStayInsideTheBuffers) {
  std::mt19937 rng(99);
  auto any = [&] { return static_cast<int16_t>(static_cast<uint16_t>(rng())); };
  // Ranges from -500 to 899, so these triangles often cross the page's edges, whereas any covers
  // the full 16-bit range.
  auto near = [&] { return s16(static_cast<int>(rng() % 1400) - 500); };
  for (int i = 0; i < 2000; ++i) {
    std::array<V, 3> c;
    for (V& v : c) {
      // Even rounds take positions from the full range and odd rounds from near the page; texture
      // coordinates and depths are unrestricted in both.
      const bool wide = i % 2 == 0;
      v = {wide ? any() : near(), wide ? any() : near(), any(), any(), any()};
    }
    fill(c[0], c[1], c[2]);
  }
  // One check after all rounds is enough, since the guards are never refilled and a damaged byte
  // would normally still show.
  expect_guards_intact();
}

// The same input with buffers of exactly the allocated sizes (caught by the sanitizer build).
TEST_F(TextpolyTest, WildTrianglesWithExactBuffers) {
  for (const auto& c : wild_triangles()) {
    fill(c[0], c[1], c[2]);
    // Passing the corners in rotated order covers a second path through the sort.
    fill(c[1], c[2], c[0]);
  }
  EXPECT_EQ(page.size(), static_cast<std::size_t>(demo::kPage2Alloc));
}

}  // namespace
