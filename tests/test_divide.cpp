// Tests of the triangle fill's division-free quotients against plain truncating division, over
// every 16-bit dividend and a table of divisors.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "demo/render/divide.h"
#include "demo/wrap16.h"

namespace {

using demo::s16;
using demo::u16;

// Every part width the page allows, then wider and negative ones that only clipped input meets.
std::vector<int16_t> column_divisors() {
  std::vector<int16_t> d;
  for (int n = 1; n <= 320; ++n) d.push_back(s16(n));
  for (int n : {321, 400, 511, 512, 513, 1000, 4095, 4096, 4097, 10000, 16383, 16384, 21845, 32767})
    d.push_back(s16(n));
  for (int n : {-1, -2, -3, -5, -7, -8, -100, -319, -320, -321, -4096, -21846, -32767, -32768}) d.push_back(s16(n));
  return d;
}

// Every span length up to and past the table, then long spans of clipped input up to 65536 rows.
std::vector<int32_t> span_lengths() {
  std::vector<int32_t> len;
  for (int32_t l = 1; l <= 330; ++l) len.push_back(l);
  for (int32_t l : {400, 1000, 4095, 4096, 4097, 32767, 32768, 32769, 65535, 65536}) len.push_back(l);
  return len;
}

TEST(ColumnDivisor, TruncatesLikeDivisionForEveryDividend) {
  for (const int16_t d : column_divisors()) {
    const demo::ColumnDivisor divisor(d);
    for (int32_t x = -32768; x <= 32767; ++x) {
      const int16_t expected = s16(x / d);  // -32768 / -1 keeps its low 16 bits
      const int16_t got = divisor.divide(s16(x));
      if (got != expected) {
        FAIL() << x << " / " << d << ": " << got << ", expected " << expected;
      }
    }
  }
}

TEST(SpanDivisor, StepsLikeTheThirtyTwoBitDivisionForEveryDifference) {
  for (const int32_t len : span_lengths()) {
    const demo::SpanDivisor any = demo::SpanDivisor::of(len);
    for (int32_t diff = -32768; diff <= 32767; ++diff) {
      const uint16_t expected = u16((diff * 256) / len);
      if (any.step(s16(diff)) != expected) {
        FAIL() << "(" << diff << " * 256) / " << len << ": " << any.step(s16(diff)) << ", expected " << expected;
      }
    }
  }
  for (int32_t len = 1; len <= 200; ++len) {  // the page's spans take the table directly
    for (const int16_t diff : {-32768, -257, -1, 0, 1, 199, 32767}) {
      EXPECT_EQ(demo::SpanDivisor::on_page(len).step(diff), u16((diff * 256) / len)) << diff << " over " << len;
    }
  }
}

// Bases that make base + quotient wrap in 16 bits for some lanes.
constexpr std::array<uint16_t, 8> kBases = {0, 1, 0xFFFF, 0x7FFF, 0x8000, 12345, 0xC000, 200};

// For every part width n and every difference d with |d| n <= 32767, eight at a time: each step
// up from t = 0 to n, and each step down from n to 0, gives add16(base, s16(mul16(d, t) / n)).
TEST(QuotientSteps, FollowEveryColumnOfEveryPartWidthBothWays) {
  demo::Lanes base;
  for (int i = 0; i < 8; ++i) base[i] = kBases[static_cast<std::size_t>(i)];
  for (int n = 1; n <= 320; ++n) {
    const int limit = 32767 / n;
    for (int first = -limit; first <= limit; first += 8) {
      demo::Lanes d;
      for (int i = 0; i < 8; ++i) d[i] = u16(first + i <= limit ? first + i : limit);
      const auto expected = [&](int lane, int t) {
        return u16(demo::add16(s16(base[lane]), s16(demo::mul16(s16(d[lane]), s16(t)) / n)));
      };
      demo::QuotientSteps up(base, d, s16(n), false), down(base, d, s16(n), true);
      for (int t = 0; t <= n; ++t, up.up(), down.down()) {
        const demo::Lanes rising = up.values(), falling = down.values();
        for (int i = 0; i < 8; ++i) {
          if (rising[i] != expected(i, t) || falling[i] != expected(i, n - t)) {
            FAIL() << "n " << n << ", d " << s16(d[i]) << ", base " << base[i] << ", t " << t << " up or " << n - t
                   << " down";
          }
        }
      }
    }
  }
}

// The stepping applies exactly when every lane's |d| n stays within 32767.
TEST(QuotientSteps, ApplyOnlyWhileNoProductWraps) {
  for (int n = 1; n <= 320; ++n) {
    const int limit = 32767 / n;
    for (const int d : {limit, -limit, limit + 1, -limit - 1, -32768}) {
      demo::Lanes lanes{};
      lanes[5] = u16(d);
      EXPECT_EQ(demo::QuotientSteps::applies(lanes, s16(n)), d >= -limit && d <= limit) << "n " << n << ", d " << d;
    }
  }
}

}  // namespace
