// Tests of the two fire filters: the single-pixel examples, the untouched top rows, the margin
// below the page, agreement with the literal in-place passes, and the random cooling's limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "demo/dbuffer.h"
#include "demo/rtl.h"
#include "demo/scenes.h"
#include "demo/scenes/fire.h"

namespace {

constexpr int kW = 320;
constexpr int kTail = 64;  // guard bytes after the page and its margin
constexpr uint8_t kGuard = 0x77;

// The passes in the fire's own order: one index at a time, from 64640 down to 641, in place.
void literal_eld(uint8_t* p) {
  for (int n = 64640; n >= 641; --n) p[n] = static_cast<uint8_t>((p[n - 1] + p[n + 1] + p[n + 319] + p[n + 320]) >> 2);
}
void literal_smooth2(uint8_t* p) {
  for (int n = 64640; n >= 641; --n) p[n] = static_cast<uint8_t>((p[n - 321] + p[n - 319] + p[n - 1] + p[n]) >> 2);
}
void literal_cool(uint8_t* p) {
  for (int i = 0; i < 2000; ++i) {
    const int pos = 16000 + (demo::crt_rand() * 32000) / 32768;
    const auto col2 = static_cast<uint8_t>(12 - (demo::crt_rand() * 24) / 32768);
    if (col2 < p[pos]) p[pos] = static_cast<uint8_t>(p[pos] - col2);
  }
}

class FireTest : public ::testing::Test {
 protected:
  FireTest() : block(demo::kPage2Alloc + kTail, 0), saved(demo::page2), saved_rand(demo::rand_state) {
    std::fill(block.end() - kTail, block.end(), kGuard);
    demo::page2 = block.data();
  }
  ~FireTest() override {
    demo::page2 = saved;
    demo::rand_state = saved_rand;
  }

  uint8_t& px(int row, int col) { return block[kW * row + col]; }

  // Random content over the page and its margin.
  void scramble(unsigned seed) {
    std::mt19937 rng(seed);
    std::generate(block.begin(), block.end() - kTail, [&] { return static_cast<uint8_t>(rng()); });
  }

  bool guard_intact() const {
    return std::all_of(block.end() - kTail, block.end(), [](uint8_t b) { return b == kGuard; });
  }

  std::vector<uint8_t> block;
  uint8_t* saved;
  uint32_t saved_rand;
};

struct RowValues {
  int row, first_col;
  std::vector<int> values;
};

// One bright pixel climbs and leans right within a single pass.
TEST_F(FireTest, EldSendsASinglePixelUpwards) {
  px(20, 100) = 200;
  demo::eld();
  const RowValues rows[] = {
      {20, 99, {3, 12, 50, 0}},
      {19, 99, {2, 8, 18, 12}},
      {18, 99, {1, 4, 8, 8, 3}},
      {15, 100, {0, 1, 1, 0}},
  };
  for (const auto& r : rows) {
    for (std::size_t k = 0; k < r.values.size(); ++k) {
      EXPECT_EQ(px(r.row, r.first_col + static_cast<int>(k)), r.values[k])
          << "row " << r.row << " column " << r.first_col + static_cast<int>(k);
    }
  }
  for (int col = 102; col < kW; ++col) EXPECT_EQ(px(20, col), 0) << "column " << col;
  EXPECT_TRUE(std::all_of(block.begin() + kW * 21, block.end() - kTail, [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(block.begin(), block.begin() + kW * 15, [](uint8_t b) { return b == 0; }));
}

TEST_F(FireTest, Eld2SmoothingSpreadsASinglePixelDownwards) {
  px(20, 100) = 200;  // outside the cooled band, and black pixels cannot cool
  demo::eld2();
  std::vector<uint8_t> expected(block.size(), 0);
  std::fill(expected.end() - kTail, expected.end(), kGuard);
  expected[kW * 20 + 100] = expected[kW * 20 + 101] = 50;
  expected[kW * 21 + 99] = expected[kW * 21 + 101] = 50;
  EXPECT_EQ(block, expected);
}

// Random bytes, a white page (the largest sums) and bright stripes, over page and margin, with
// each way this machine can run the pass (eld uses the first).
TEST_F(FireTest, EldMatchesTheInPlacePassOverPageAndMargin) {
  ASSERT_FALSE(demo::eld_variants().empty());
  for (const demo::FireVariant& variant : demo::eld_variants()) {
    for (int content = 0; content < 3; ++content) {
      scramble(static_cast<unsigned>(content + 1));
      if (content == 1) std::fill(block.begin(), block.end() - kTail, 255);
      if (content == 2) {
        for (std::size_t i = 0; i < block.size() - kTail; ++i) block[i] = (i / 3) % 5 == 0 ? 255 : 0;
      }
      std::vector<uint8_t> expected = block;
      for (int pass = 0; pass < 4; ++pass) {
        variant.pass();
        literal_eld(expected.data());
        ASSERT_EQ(block, expected) << variant.name << ", content " << content << ", pass " << pass;
      }
    }
    EXPECT_TRUE(guard_intact()) << variant.name;
  }
}

TEST_F(FireTest, Eld2MatchesTheInPlacePassWithTheSameDraws) {
  scramble(2);
  std::vector<uint8_t> expected = block;
  demo::crt_srand(4242);
  for (int pass = 0; pass < 3; ++pass) {
    const uint32_t before = demo::rand_state;
    demo::eld2();
    const uint32_t after = demo::rand_state;
    demo::rand_state = before;
    literal_cool(expected.data());
    literal_smooth2(expected.data());
    ASSERT_EQ(demo::rand_state, after) << "2000 pairs of draws per pass";
    ASSERT_EQ(block, expected) << "pass " << pass;
  }
  EXPECT_TRUE(guard_intact());
}

TEST_F(FireTest, TopTwoRowsNeverChange) {
  scramble(3);
  const std::vector<uint8_t> before(block.begin(), block.begin() + 641);
  demo::crt_srand(9);
  for (int pass = 0; pass < 10; ++pass) {
    demo::eld();
    demo::eld2();
  }
  EXPECT_TRUE(std::equal(before.begin(), before.end(), block.begin()));
}

// The cooling only darkens, and only rows 50 to 149: compared with smoothing alone, the result
// is nowhere brighter and differs only in rows 50 to 150 (row 150 reads row 149).
TEST_F(FireTest, CoolingOnlyDarkensTheMiddleBand) {
  scramble(4);
  std::vector<uint8_t> smoothed = block;
  literal_smooth2(smoothed.data());
  demo::crt_srand(77);
  demo::eld2();
  int darker = 0;
  for (std::size_t i = 0; i < block.size() - kTail; ++i) {
    const int row = static_cast<int>(i) / kW;
    ASSERT_LE(block[i], smoothed[i]) << "index " << i;
    if (row < 50 || row > 150) {
      ASSERT_EQ(block[i], smoothed[i]) << "index " << i;
    }
    darker += block[i] < smoothed[i];
  }
  EXPECT_GT(darker, 500);
}

TEST_F(FireTest, BlackPageStaysBlack) {
  demo::crt_srand(5);
  demo::eld2();
  demo::eld();
  EXPECT_TRUE(std::all_of(block.begin(), block.end() - kTail, [](uint8_t b) { return b == 0; }));
}

}  // namespace
