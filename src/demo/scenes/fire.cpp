// scenes: the two fire filters, in-place smoothing passes over the work page and its margin.
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "../dbuffer.h"
#include "../rtl.h"
#include "../scenes.h"
#include "fire.h"

namespace demo {

namespace {

constexpr int kFirst = 64640;  // both passes run from here down to kLast
constexpr int kLast = 641;     // rows 0 and 1 (and pixel 640) are never changed
constexpr int kRow = kScreenWidth;
constexpr int kCoolings = 2000;
constexpr int kBandStart = 16000;  // the random cooling hits rows 50 to 149
constexpr int kBandBytes = 32000;
static_assert((kFirst - kLast + 1) % 32 == 0, "the pass runs in whole blocks of sixteen or thirty-two");

}  // namespace

// Each pixel becomes the mean of its left, right, below-left and below neighbours, in descending
// order: the right and lower ones already hold this pass's values, so flames climb and lean right.
namespace {

// One index at a time, as the pass is defined.
void eld_plain() {
  uint8_t* p = page2;
  unsigned carried = p[kFirst + 1];  // the right neighbour's new value
  for (int n = kFirst; n >= kLast; --n) {
    const unsigned rest = unsigned{p[n - 1]} + p[n + kRow - 1] + p[n + kRow];
    carried = (rest + carried) >> 2;
    p[n] = static_cast<uint8_t>(carried);
  }
}

#if defined(__SSE2__)

// Sixteen pixels at a time. The pass is a chain: pixel n takes the new value of pixel n + 1.
// Its other three inputs (a) are known before the chain reaches it, and the nested means fold:
// ((a + ((b + c) >> 2)) >> 2) == (4a + b + c) >> 4. So inside a group of four pixels each value
// comes from the group's incoming carry with one add and one shift, and only one step per group
// stays on the chain. All sums fit in 16 bits (85 * 765 + 255 = 65280).
void eld_sse2() {
  uint8_t* p = page2;
  const __m128i zero = _mm_setzero_si128();
  const __m128i weights = _mm_setr_epi16(64, 16, 4, 1, 64, 16, 4, 1);
  const __m128i next_in_group = _mm_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0);
  const __m128i second_next = _mm_setr_epi16(-1, -1, 0, 0, -1, -1, 0, 0);
  // Multiplying high by 2^(16 - s) shifts right by s: 8, 6, 4, 2 for the four places.
  const __m128i shifts = _mm_setr_epi16(256, 1024, 4096, 16384, 256, 1024, 4096, 16384);

  // Per group of four: the weighted suffix sums 64a0 + 16a1 + 4a2 + a3, 16a1 + 4a2 + a3, ...
  auto suffix = [&](__m128i a) {
    __m128i w = _mm_mullo_epi16(a, weights);
    w = _mm_add_epi16(w, _mm_and_si128(_mm_srli_si128(w, 2), next_in_group));
    return _mm_add_epi16(w, _mm_and_si128(_mm_srli_si128(w, 4), second_next));
  };
  // The carries into the lower and the upper group of eight lanes, spread over their lanes.
  auto spread = [](unsigned low, unsigned high) {
    const __m128i v = _mm_cvtsi32_si128(static_cast<int>(low | high << 16));
    const __m128i pairs = _mm_shufflelo_epi16(v, _MM_SHUFFLE(1, 1, 0, 0));
    return _mm_unpacklo_epi32(pairs, pairs);
  };
  auto load = [](const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };

  unsigned carried = p[kFirst + 1];  // the right neighbour's value: pixel 64641 is never changed
  for (int lo = kFirst - 15; lo >= kLast; lo -= 16) {
    // Old left neighbours; new below-left and below neighbours (all at least a row ahead).
    const __m128i left = load(p + lo - 1);
    const __m128i below_left = load(p + lo + kRow - 1);
    const __m128i below = load(p + lo + kRow);
    const __m128i a_lo =
        _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(left, zero), _mm_unpacklo_epi8(below_left, zero)),
                      _mm_unpacklo_epi8(below, zero));
    const __m128i a_hi =
        _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(left, zero), _mm_unpackhi_epi8(below_left, zero)),
                      _mm_unpackhi_epi8(below, zero));
    const __m128i w_lo = suffix(a_lo);
    const __m128i w_hi = suffix(a_hi);

    // The chain, one step per group, from the highest index down.
    const unsigned c3 = carried;
    const unsigned c2 = (static_cast<unsigned>(_mm_extract_epi16(w_hi, 4)) + c3) >> 8;
    const unsigned c1 = (static_cast<unsigned>(_mm_extract_epi16(w_hi, 0)) + c2) >> 8;
    const unsigned c0 = (static_cast<unsigned>(_mm_extract_epi16(w_lo, 4)) + c1) >> 8;
    carried = (static_cast<unsigned>(_mm_extract_epi16(w_lo, 0)) + c0) >> 8;

    const __m128i out_lo = _mm_mulhi_epu16(_mm_add_epi16(w_lo, spread(c0, c1)), shifts);
    const __m128i out_hi = _mm_mulhi_epu16(_mm_add_epi16(w_hi, spread(c2, c3)), shifts);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + lo), _mm_packus_epi16(out_lo, out_hi));
  }
}

#endif

#if defined(__x86_64__)

// The same, thirty-two pixels at a time in 256-bit registers, with two groups of four folded into
// each step of the chain: (P + ((P' + c) >> 8)) >> 8 == (256 P + P' + c) >> 16, so one add and
// one shift carry the chain over eight pixels; the carry into the upper group of each pair comes
// off the chain.
#define FLAMECUBE_AVX2 __attribute__((target("avx2"), always_inline)) inline

// Sixteen pixels widened: the sums of their old left, new below-left and new below neighbours.
FLAMECUBE_AVX2 __m256i widened(const uint8_t* at) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
}
FLAMECUBE_AVX2 __m256i inputs(const uint8_t* at) {
  return _mm256_add_epi16(_mm256_add_epi16(widened(at - 1), widened(at + kRow - 1)), widened(at + kRow));
}

// Per group of four: the weighted suffix sums 64a0 + 16a1 + 4a2 + a3, 16a1 + 4a2 + a3, ...
FLAMECUBE_AVX2 __m256i suffix(__m256i a) {
  const __m256i weights = _mm256_setr_epi16(64, 16, 4, 1, 64, 16, 4, 1, 64, 16, 4, 1, 64, 16, 4, 1);
  const __m256i next_in_group = _mm256_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0);
  const __m256i second_next = _mm256_setr_epi16(-1, -1, 0, 0, -1, -1, 0, 0, -1, -1, 0, 0, -1, -1, 0, 0);
  __m256i w = _mm256_mullo_epi16(a, weights);
  w = _mm256_add_epi16(w, _mm256_and_si256(_mm256_srli_si256(w, 2), next_in_group));
  return _mm256_add_epi16(w, _mm256_and_si256(_mm256_srli_si256(w, 4), second_next));
}

// Four groups' carries, each over its group's four lanes.
FLAMECUBE_AVX2 __m256i spread(uint64_t c0, uint64_t c1, uint64_t c2, uint64_t c3) {
  const __m128i packed = _mm_cvtsi64_si128(static_cast<long long>(c0 | c1 << 16 | c2 << 32 | c3 << 48));
  const __m256i words = _mm256_cvtepu16_epi64(packed);
  return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(words, 0), 0);
}

// Each group's values from its carry: (w + c) >> 8, 6, 4, 2, by a high multiply.
FLAMECUBE_AVX2 __m256i finished(__m256i w, __m256i carries) {
  const __m256i shifts =
      _mm256_setr_epi16(256, 1024, 4096, 16384, 256, 1024, 4096, 16384, 256, 1024, 4096, 16384, 256, 1024, 4096, 16384);
  return _mm256_mulhi_epu16(_mm256_add_epi16(w, carries), shifts);
}

__attribute__((target("avx2"))) void eld_avx2() {
  uint8_t* p = page2;
  alignas(32) uint16_t w[32];
  uint64_t carried = p[kFirst + 1];
  for (int lo = kFirst - 31; lo >= kLast; lo -= 32) {
    const __m256i w_lo = suffix(inputs(p + lo));
    const __m256i w_hi = suffix(inputs(p + lo + 16));
    _mm256_store_si256(reinterpret_cast<__m256i*>(w), w_lo);
    _mm256_store_si256(reinterpret_cast<__m256i*>(w + 16), w_hi);
    // Group g's pixels are lo + 4g to lo + 4g + 3, its folded sum w[4g]; c_g is the carry into it.
    const uint64_t c7 = carried;
    const uint64_t c5 = ((uint64_t{w[24]} << 8) + w[28] + c7) >> 16;
    const uint64_t c3 = ((uint64_t{w[16]} << 8) + w[20] + c5) >> 16;
    const uint64_t c1 = ((uint64_t{w[8]} << 8) + w[12] + c3) >> 16;
    carried = ((uint64_t{w[0]} << 8) + w[4] + c1) >> 16;
    const uint64_t c6 = (w[28] + c7) >> 8;
    const uint64_t c4 = (w[20] + c5) >> 8;
    const uint64_t c2 = (w[12] + c3) >> 8;
    const uint64_t c0 = (w[4] + c1) >> 8;

    const __m256i out_lo = finished(w_lo, spread(c0, c1, c2, c3));
    const __m256i out_hi = finished(w_hi, spread(c4, c5, c6, c7));
    // packus works within 128-bit halves: pixels 0-7, 16-23, 8-15, 24-31, put back in order.
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(out_lo, out_hi), _MM_SHUFFLE(3, 1, 2, 0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + lo), bytes);
  }
}

#undef FLAMECUBE_AVX2

#endif

#if defined(__wasm_simd128__)

// Sixteen pixels at a time in wasm SIMD, on the folded chain above, with two changes that suit its
// instruction set, which has no per-lane shift and no high multiply. Lane j of a group of four
// holds 4^j times its folded sum, (4^j (w_j + c)) >> 8 == (w_j + c) >> (8 - 2j): its value is
// below 256, so the product stays below 2^16 and the value is the lane's high byte. And a group
// is one 64-bit lane, so moving each pixel's input one place down the group is one 64-bit shift.
// Two groups fold into each step of the chain, as in the avx2 variant.
void eld_simd128() {
  uint8_t* p = page2;
  // Per group of four: 64 a_j + 16 a_j+1 + 4 a_j+2 + a_j+3 (the places past the group are 0).
  auto weighted = [](v128_t a) {
    const v128_t pairs = wasm_i16x8_add(wasm_i16x8_shl(a, 2), wasm_u64x2_shr(a, 16));
    return wasm_i16x8_add(wasm_i16x8_shl(pairs, 4), wasm_u64x2_shr(pairs, 32));
  };
  // The sums of eight pixels' old left, new below-left and new below neighbours.
  auto inputs = [](const uint8_t* at) {
    return wasm_i16x8_add(wasm_i16x8_add(wasm_u16x8_load8x8(at - 1), wasm_u16x8_load8x8(at + kRow - 1)),
                          wasm_u16x8_load8x8(at + kRow));
  };
  // Both groups' folded sums 64 a_0 + 16 a_1 + 4 a_2 + a_3, in 32-bit lanes 0 and 2.
  auto group_sums = [](v128_t a) {
    const v128_t pairs = wasm_i32x4_dot_i16x8(a, wasm_i16x8_make(64, 16, 4, 1, 64, 16, 4, 1));
    return wasm_i32x4_add(pairs, wasm_u64x2_shr(pairs, 32));
  };
  // A carry c added to the last place of its group comes out of the weighting as c, 4c, 16c, 64c.
  auto with_carries = [](v128_t a, uint32_t low, uint32_t high) {
    return wasm_i16x8_add(a, wasm_u64x2_make(uint64_t{low} << 48, uint64_t{high} << 48));
  };

  uint32_t carried = p[kFirst + 1];
  for (int lo = kFirst - 15; lo >= kLast; lo -= 16) {
    const v128_t a_lo = inputs(p + lo);
    const v128_t a_hi = inputs(p + lo + 8);
    const v128_t s_lo = group_sums(a_lo);
    const v128_t s_hi = group_sums(a_hi);
    const uint32_t w0 = wasm_u32x4_extract_lane(s_lo, 0);
    const uint32_t w1 = wasm_u32x4_extract_lane(s_lo, 2);
    const uint32_t w2 = wasm_u32x4_extract_lane(s_hi, 0);
    const uint32_t w3 = wasm_u32x4_extract_lane(s_hi, 2);
    // c_g is the carry into group g, pixels lo + 4g to lo + 4g + 3.
    const uint32_t c3 = carried;
    const uint32_t c1 = ((w2 << 8) + w3 + c3) >> 16;
    carried = ((w0 << 8) + w1 + c1) >> 16;
    const uint32_t c2 = (w3 + c3) >> 8;
    const uint32_t c0 = (w1 + c1) >> 8;
    const v128_t out_lo = weighted(with_carries(a_lo, c0, c1));
    const v128_t out_hi = weighted(with_carries(a_hi, c2, c3));
    wasm_v128_store(p + lo,
                    wasm_i8x16_shuffle(out_lo, out_hi, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31));
  }
}

#endif

}  // namespace

const std::vector<FireVariant>& eld_variants() {
  static const std::vector<FireVariant> variants = [] {
    std::vector<FireVariant> v;
#if defined(__wasm_simd128__)
    v.push_back({"simd128", eld_simd128});
#endif
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2") != 0) v.push_back({"avx2", eld_avx2});
#endif
#if defined(__SSE2__)
    v.push_back({"sse2", eld_sse2});
#endif
    v.push_back({"plain", eld_plain});
    return v;
  }();
  return variants;
}

void eld() {
  static void (*const pass)() = eld_variants().front().pass;
  pass();
}

// Random cooling in the middle band, then each pixel becomes the mean of itself and its left,
// above-left and above-right neighbours. Every input lies at or before the pixel and is still
// unreplaced when it is read, so the pass equals filtering a copy; it runs a row at a time.
void eld2() {
  uint8_t* p = page2;
  for (int i = 0; i < kCoolings; ++i) {
    const int d = crt_rand();
    const int pos = kBandStart + (d * kBandBytes) / 32768;
    const int e = crt_rand();
    const auto col2 = static_cast<uint8_t>(12 - (e * 24) / 32768);
    const uint8_t col = p[pos];
    if (col2 < col) {
      p[pos] = static_cast<uint8_t>(col - col2);
    }
  }

  uint8_t out[kRow];
  for (int hi = kFirst; hi >= kLast; hi -= kRow) {
    const int lo = hi - kRow + 1 < kLast ? kLast : hi - kRow + 1;
    const int count = hi - lo + 1;
    for (int k = 0; k < count; ++k) {
      const int n = lo + k;
      out[k] = static_cast<uint8_t>((unsigned{p[n - kRow - 1]} + p[n - kRow + 1] + p[n - 1] + p[n]) >> 2);
    }
    std::memcpy(p + lo, out, static_cast<std::size_t>(count));
  }
}

}  // namespace demo
