// render: the triangle fill's truncating divisions, done exactly without dividing.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "../wrap16.h"

namespace demo {

// A quotient below multiplies by m = ceil(2^40 / k) for its divisor k (1 <= k <= 65536) and
// shifts. Write m = 2^40 / k + e with 0 <= e < 1: a magnitude x gives
// x m / 2^40 = x / k + x e / 2^40, and for x <= 2^15 the error x e / 2^40 is below 2^-25.
// x / k is q + r / k with r <= k - 1, so while the error stays below 1 / k the floor is q.
// A negative dividend adds 2^40 - 1 (2^32 - 1 for a shift by 32) before the floor, which
// then truncates: -q + (1 - r / k - error - 2^-40) has its bracket in [0, 1).
constexpr uint64_t reciprocal(uint32_t k) { return ((uint64_t{1} << 40) + k - 1) / k; }

// Divisors up to the page's width, worked out at compile time: a triangle part on the page is
// at most 320 columns wide and a span on it at most 200 rows long.
constexpr uint32_t kTabledDivisors = 320;
inline constexpr std::array<uint64_t, kTabledDivisors + 1> kReciprocals = [] {
  std::array<uint64_t, kTabledDivisors + 1> t{};
  for (uint32_t k = 1; k <= kTabledDivisors; ++k) t[k] = reciprocal(k);
  return t;
}();

// ceil(2^40 / k) for 1 <= k <= 65536, from the table when it is there.
constexpr uint64_t reciprocal_of(uint32_t k) { return k <= kTabledDivisors ? kReciprocals[k] : reciprocal(k); }

// All ones below bit `bits` for a negative v, else 0: what turns a floor into truncation.
constexpr int64_t truncation_bias(int32_t v, int bits) { return (int64_t{v} >> 31) & ((int64_t{1} << bits) - 1); }

// s16(x / d), truncated toward zero, for any 16-bit x and non-zero 16-bit d. |x| <= 2^15 and
// 1 / |d| >= 2^-15, so the error bound above holds. -32768 / -1 is 32768, whose low 16 bits
// are -32768, as with the division.
class ColumnDivisor {
 public:
  explicit constexpr ColumnDivisor(int16_t d)
      : m_(reciprocal_of(static_cast<uint32_t>(d < 0 ? -int32_t{d} : int32_t{d}))), negative_(d < 0) {}

  constexpr int16_t divide(int16_t x) const {
    const int32_t dividend = negative_ ? -int32_t{x} : int32_t{x};  // x / d == -x / |d|
    const int64_t p = int64_t{dividend} * static_cast<int64_t>(m_) + truncation_bias(dividend, 40);
    return s16(static_cast<int32_t>(p >> 40));
  }

 private:
  uint64_t m_;  // ceil(2^40 / |d|)
  bool negative_;
};

// The 8.8 step over a span: u16((diff * 256) / len), the product and the truncating division
// in 32 bits, for a 16-bit diff and 1 <= len <= 65536. 256 |diff| <= 2^23 and 1 / len >= 2^-16;
// the factor 256 is folded into the shift (diff m / 2^32), whose error stays below 2^-17.
class SpanDivisor {
 public:
  static constexpr SpanDivisor of(int32_t len) { return SpanDivisor(reciprocal_of(static_cast<uint32_t>(len))); }

  // A span on the page, at most 200 rows long: straight from the table.
  static constexpr SpanDivisor on_page(int32_t len) { return SpanDivisor(kReciprocals[static_cast<std::size_t>(len)]); }

  constexpr uint16_t step(int16_t diff) const {
    const int64_t p = int64_t{diff} * static_cast<int64_t>(m_) + truncation_bias(diff, 32);
    return u16(static_cast<int32_t>(p >> 32));
  }

 private:
  explicit constexpr SpanDivisor(uint64_t m) : m_(m) {}

  uint64_t m_;  // ceil(2^40 / len)
};

// Eight 16-bit lanes, added and subtracted modulo 2^16; SignedLanes views them for comparisons.
using Lanes = uint16_t __attribute__((vector_size(16)));
using SignedLanes = int16_t __attribute__((vector_size(16)));

inline SignedLanes as_signed(Lanes v) { return std::bit_cast<SignedLanes>(v); }
inline Lanes as_mask(SignedLanes comparison) { return std::bit_cast<Lanes>(comparison); }

// Lanes 4 to 7 and 0 to 3 exchanged.
inline Lanes halves_swapped(Lanes v) {
#if defined(__clang__)
  return __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3);
#else
  return __builtin_shuffle(v, Lanes{4, 5, 6, 7, 0, 1, 2, 3});
#endif
}

// add16(base, s16(mul16(d, t) / n)) in eight lanes at once, for t stepping by one from 0 up or
// from n down, with 1 <= n <= 320 and |d| n <= 32767 in every lane (`applies`), so that d t
// never wraps. Each lane keeps the quotient q and remainder r of |d| t / n; t + 1 adds |d| / n
// and |d| mod n and carries once r reaches n (t - 1 the reverse), so no step divides. The sign
// goes back on after: d t / n truncated is -q for a negative d.
class QuotientSteps {
 public:
  static bool applies(Lanes d, int16_t n) {
    const auto largest = static_cast<uint16_t>(ColumnDivisor(n).divide(kMaxProduct));  // |d| n <= 32767
    const Lanes limit = Lanes{} + largest;
    const Lanes too_big = magnitude(d) > limit;
    const auto halves = std::bit_cast<std::array<uint64_t, 2>>(too_big);
    return (halves[0] | halves[1]) == 0;
  }

  // `at_n`: start with t = n rather than t = 0.
  QuotientSteps(Lanes base, Lanes d, int16_t n, bool at_n)
      : base_(base), n_(Lanes{} + static_cast<uint16_t>(n)), negative_(as_mask(as_signed(d) < 0)) {
    // |d| / n in single precision, truncated: the quotient is below 2^15, so rounding moves it
    // by less than 2^15 * 2^-24 = 2^-9, and a quotient that is no integer lies at least
    // 1 / n >= 1 / 320 from both integers around it.
    using Floats = float __attribute__((vector_size(32)));
    using Words = int32_t __attribute__((vector_size(32)));
    const Lanes size = magnitude(d);
    const Floats quotient = __builtin_convertvector(size, Floats) / static_cast<float>(n);
    whole_ = __builtin_convertvector(__builtin_convertvector(quotient, Words), Lanes);
    part_ = size - whole_ * n_;
    q_ = at_n ? size : Lanes{};
  }

  Lanes values() const { return base_ + ((q_ ^ negative_) - negative_); }

  void up() {
    r_ += part_;
    q_ += whole_;
    const Lanes carry = as_mask(as_signed(r_) >= as_signed(n_));
    r_ -= carry & n_;
    q_ -= carry;
  }

  void down() {
    r_ -= part_;
    q_ -= whole_;
    const Lanes borrow = as_mask(as_signed(r_) < 0);
    r_ += borrow & n_;
    q_ += borrow;
  }

 private:
  static constexpr int kMaxProduct = 32767;

  // |d| in each lane; -32768 becomes 32768.
  static Lanes magnitude(Lanes d) {
    const Lanes negative = as_mask(as_signed(d) < 0);
    return (d ^ negative) - negative;
  }

  Lanes base_, n_, negative_;
  Lanes whole_{}, part_{}, q_{}, r_{};
};

}  // namespace demo
