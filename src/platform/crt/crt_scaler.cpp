// crt_scaler: the spread rows, the recipes of the screen rows and the fused row kernel.
#include "crt_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace plat::crt {

namespace {

// Light is kept as red, green, blue in the order of XRGB8888's bytes (blue first), three lanes a
// pixel; a source row's pixels in four (the fourth 0), so that each is one 128-bit value.
constexpr std::size_t kLanes = 3;
constexpr int kLaneChannel[kLanes] = {2, 1, 0};
constexpr std::size_t kWide = 4;
// The vector kernel takes 24 lanes (8 pixels) a step; rows have room for a step and a pixel more,
// since a step may end past the picture and a pixel's four lanes are stored at once (the next
// pixel's overwrite the last).
constexpr std::size_t kStep = 24;
constexpr std::size_t kMostBands = 8;  // the rectangles a draw reports at most

// Light to levels: t = light^(1/4) (two square roots), then level / 255 = t^(4/2.2) as a cubic in t
// through 0, fitted by least squares over 0 to 1 with its sum held at 1. Within 0.45 of a level of
// the exact power; every level comes back as itself.
constexpr float kEncode[3] = {0.0635107817f * 255, 1.0709231806f * 255, -0.1344339623f * 255};

// Where the target has no vector unit (WebAssembly without its SIMD), a square root is dear and a
// load is cheap: the plain kernel looks light up by its float's bits instead, 2^kTableBits buckets
// an octave from 2^-kTableOctaves (below it, level 0) to 1, each the exact level of its middle's
// light (within 0.06 of a level of the exact power anywhere in the bucket).
#if defined(__wasm__) && !defined(__wasm_simd128__)
constexpr bool kByTable = true;
#else
constexpr bool kByTable = false;
#endif
constexpr int kTableBits = 10;
constexpr int kTableOctaves = 20;
constexpr uint32_t kTableFirst = static_cast<uint32_t>(127 - kTableOctaves) << kTableBits;
constexpr std::size_t kTableSize = (static_cast<std::size_t>(kTableOctaves) << kTableBits) + 1;

[[maybe_unused]] const std::vector<uint8_t>& level_table() {
  static const std::vector<uint8_t> table = [] {
    std::vector<uint8_t> t(kTableSize);
    for (std::size_t i = 0; i < kTableSize; ++i) {
      const auto bits = static_cast<uint32_t>((kTableFirst + i) << (23 - kTableBits) | 1u << (22 - kTableBits));
      float middle = 0;
      std::memcpy(&middle, &bits, sizeof middle);
      t[i] = static_cast<uint8_t>(level(std::min(middle, 1.0f)));
    }
    return t;
  }();
  return table;
}

// Light 0 to 1 to its level by the table.
[[maybe_unused]] uint8_t table_level(const uint8_t* table, float light) {
  uint32_t bits = 0;
  std::memcpy(&bits, &light, sizeof bits);
  const uint32_t bucket = (bits & 0x7FFFFFFFu) >> (23 - kTableBits);  // -0 is 0
  return table[bucket < kTableFirst ? 0 : std::min<std::size_t>(bucket - kTableFirst, kTableSize - 1)];
}

// The smaller of two values, and a value clamped to 0 to 1: std::min and std::clamp, which GCC
// makes the processor's min and max; WebAssembly's min and max keep NaNs and signed zeros, at a
// price, so there they are comparisons.
#if defined(__wasm__)
float least(float a, float b) { return a < b ? a : b; }
float unit(float o) {
  o = o < 0 ? 0 : o;
  return o > 1 ? 1 : o;
}
#else
float least(float a, float b) { return std::min(a, b); }
float unit(float o) { return std::clamp(o, 0.0f, 1.0f); }
#endif

// A pixel's four lanes as one value (SSE, NEON or WebAssembly's SIMD, whichever the target has).
using F4 = float __attribute__((vector_size(16)));
F4 load4(const float* p) {
  F4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void store4(float* p, F4 v) { std::memcpy(p, &v, sizeof v); }

// One screen row's inputs: its own line's spread light with its beam weights, the next line's (or
// none), the glow, the mask's lanes (p with the gain of the own colour's phosphor in it, so that
// min(u a, 1) p is min(u, 1 / a) a p; both with the glow's share taken off).
struct RowInputs {
  const float* own;
  const float* next;
  const float* glow;
  const float* p;
  const float* q;
  float own_dark, own_slope, next_dark, next_slope;
  bool rgba;  // the pixels' bytes red, green, blue, 255 (a canvas's) instead of XRGB8888's
};

// The fused pass over the lanes of `pixels` pixels, one lane at a time (a loop the compiler
// vectorises), into levels three a pixel; then the levels into pixels.
template <bool kTwo>
void fuse(const RowInputs& in, uint8_t* __restrict out, std::size_t pixels) {
  const float* __restrict own = in.own;
  const float* __restrict next = in.next;
  const float* __restrict glow = in.glow;
  const float* __restrict p = in.p;
  const float* __restrict q = in.q;
  const auto most = static_cast<float>(1 / kMaskGain);
  const uint8_t* table = kByTable ? level_table().data() : nullptr;
  constexpr std::size_t kChunk = 8 * kStep;  // lanes at a time, so that the levels stay on the stack
  uint8_t levels[kChunk];
  for (std::size_t first = 0; first < pixels * kLanes; first += kChunk) {
    const std::size_t n = std::min(kChunk, pixels * kLanes - first);
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t i = first + k;
      const float v = own[i];
      float u = v * (in.own_dark + in.own_slope * v);
      if constexpr (kTwo) {
        const float w = next[i];
        u += w * (in.next_dark + in.next_slope * w);
      }
      const float o = unit(least(u, most) * p[i] + (u * q[i] + glow[i]));
      if constexpr (kByTable) {
        levels[k] = table_level(table, o);
      } else {
        const float t = std::sqrt(std::sqrt(o));
        const float y = t * (kEncode[0] + t * (kEncode[1] + t * kEncode[2]));
        levels[k] = static_cast<uint8_t>(static_cast<int>(y + 0.5f));  // NOLINT(bugprone-incorrect-roundings): y >= 0
      }
    }
    uint8_t* px = out + first / kLanes * 4;
    const std::size_t red = in.rgba ? 0 : 2;
    const uint8_t fourth = in.rgba ? 0xFF : 0;
    for (std::size_t k = 0; k < n; k += kLanes, px += 4) {
      px[red] = levels[k + 2];
      px[1] = levels[k + 1];
      px[2 - red] = levels[k];
      px[3] = fourth;
    }
  }
}

void row_plain(const RowInputs& in, uint8_t* out, std::size_t pixels) {
  if (in.next != nullptr) {
    fuse<true>(in, out, pixels);
  } else {
    fuse<false>(in, out, pixels);
  }
}

// A source row's pixels carry eight lanes: their light (three and an unused one) and the glow there
// (the same), so that one pass spreads both across the picture.
constexpr std::size_t kCarried = 2 * kWide;

// Columns `columns` of `light` and `glow` (three lanes a pixel each) from `line`'s pixels: out[x] =
// line[i] + weight[x] × (line[i + 1] - line[i]) with i = from[x] (`line` has a dark pixel after its
// last, which a weight of 0 reads). A pixel's four lanes are stored at once and the next pixel's
// overwrite the fourth; the last column's fourth lane is left out.
void spread_plain(const float* __restrict line, const int* __restrict from, const float* __restrict weight,
                  float* __restrict light, float* __restrict glow, Span columns) {
  for (int x = columns.first; x < columns.last; ++x) {
    const auto c = static_cast<std::size_t>(x);
    const float* at = line + static_cast<std::size_t>(from[c]) * kCarried;
    const float w = weight[c];
    const F4 l = load4(at) + w * (load4(at + kCarried) - load4(at));
    const F4 g = load4(at + kWide) + w * (load4(at + kCarried + kWide) - load4(at + kWide));
    // (Each store of a size known here: WebAssembly calls a function for one of a size it is not.)
    if (x + 1 < columns.last) {
      std::memcpy(light + c * kLanes, &l, kWide * sizeof(float));
      std::memcpy(glow + c * kLanes, &g, kWide * sizeof(float));
    } else {
      std::memcpy(light + c * kLanes, &l, kLanes * sizeof(float));
      std::memcpy(glow + c * kLanes, &g, kLanes * sizeof(float));
    }
  }
}

#if defined(__x86_64__)

#define FLAMECUBE_AVX2 __attribute__((target("avx2,fma"), always_inline)) inline

// Eight lanes of light back to levels: t = light^(1/4) by two reciprocal square roots (0 gives
// infinity, then 0 again), then the polynomial, rounded to the nearest level. No clamping: light a
// little below 0 gives no number, which packs to 0, and light above 1 packs to 255.
FLAMECUBE_AVX2 __m256i levels8(__m256 o) {
  const __m256 t = _mm256_rsqrt_ps(_mm256_rsqrt_ps(o));
  __m256 y = _mm256_fmadd_ps(t, _mm256_set1_ps(kEncode[2]), _mm256_set1_ps(kEncode[1]));
  y = _mm256_fmadd_ps(t, y, _mm256_set1_ps(kEncode[0]));
  return _mm256_cvtps_epi32(_mm256_mul_ps(t, y));
}

// The fused pass, 8 pixels (24 lanes, three vectors) a step; `pixels` is a whole number of steps.
template <bool kTwo>
FLAMECUBE_AVX2 void fuse_avx2(const RowInputs& in, uint8_t* out, std::size_t pixels) {
  const __m256 own_dark = _mm256_set1_ps(in.own_dark);
  const __m256 own_slope = _mm256_set1_ps(in.own_slope);
  const __m256 next_dark = _mm256_set1_ps(in.next_dark);
  const __m256 next_slope = _mm256_set1_ps(in.next_slope);
  const __m256 most = _mm256_set1_ps(static_cast<float>(1 / kMaskGain));
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  // Four pixels' three bytes each to four pixels: XRGB8888's (the unused byte 0), or red first and 255.
  const __m128i spread = in.rgba ? _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1)
                                 : _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i fourth = in.rgba ? _mm_set1_epi32(static_cast<int>(0xFF000000u)) : _mm_setzero_si128();
  const std::size_t lanes = pixels * kLanes;
  for (std::size_t i = 0; i < lanes; i += kStep, out += 32) {
    __m256i level[3];
#pragma GCC unroll 3
    for (std::size_t k = 0; k < 3; ++k) {
      const std::size_t at = i + 8 * k;
      const __m256 v = _mm256_loadu_ps(in.own + at);
      __m256 u = _mm256_mul_ps(v, _mm256_fmadd_ps(own_slope, v, own_dark));
      if constexpr (kTwo) {
        const __m256 w = _mm256_loadu_ps(in.next + at);
        u = _mm256_fmadd_ps(w, _mm256_fmadd_ps(next_slope, w, next_dark), u);
      }
      const __m256 glow = _mm256_fmadd_ps(u, _mm256_loadu_ps(in.q + at), _mm256_loadu_ps(in.glow + at));
      level[k] = levels8(_mm256_fmadd_ps(_mm256_min_ps(u, most), _mm256_loadu_ps(in.p + at), glow));
    }
    // Packing works within 128-bit halves: the permutation puts the 24 bytes in order, then each
    // group of four pixels gets its fourth byte.
    const __m256i packed =
        _mm256_packus_epi16(_mm256_packs_epi32(level[0], level[1]), _mm256_packs_epi32(level[2], level[2]));
    const __m256i bytes = _mm256_permutevar8x32_epi32(packed, order);
    const __m128i low = _mm256_castsi256_si128(bytes);
    const __m128i high = _mm256_extracti128_si256(bytes, 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(_mm_shuffle_epi8(low, spread), fourth));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                     _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(high, low, 12), spread), fourth));
  }
}

__attribute__((target("avx2,fma"))) void row_avx2(const RowInputs& in, uint8_t* out, std::size_t pixels) {
  if (in.next != nullptr) {
    fuse_avx2<true>(in, out, pixels);
  } else {
    fuse_avx2<false>(in, out, pixels);
  }
}

// The same, a column's light and glow in one 256-bit value.
__attribute__((target("avx2,fma"))) void spread_avx2(const float* line, const int* from, const float* weight,
                                                     float* light, float* glow, Span columns) {
  for (int x = columns.first; x + 1 < columns.last; ++x) {
    const auto c = static_cast<std::size_t>(x);
    const float* at = line + static_cast<std::size_t>(from[c]) * kCarried;
    const __m256 a = _mm256_loadu_ps(at);
    const __m256 v =
        _mm256_fmadd_ps(_mm256_broadcast_ss(weight + c), _mm256_sub_ps(_mm256_loadu_ps(at + kCarried), a), a);
    _mm_storeu_ps(light + c * kLanes, _mm256_castps256_ps128(v));
    _mm_storeu_ps(glow + c * kLanes, _mm256_extractf128_ps(v, 1));
  }
  if (!columns.empty()) spread_plain(line, from, weight, light, glow, {columns.last - 1, columns.last});
}

#undef FLAMECUBE_AVX2

#endif

#if defined(__wasm_simd128__)

// The fused pass in WebAssembly's SIMD, 4 pixels (12 lanes, three vectors) a step; `pixels` is a whole
// number of steps. Each lane is computed as the plain kernel computes it, operation for operation
// (WebAssembly has no fused multiply-add; pmin and pmax are the plain kernel's comparisons; its
// rounding, of a number from 0.5 to 255.5, is the floor), so the two draw the same bytes. Four
// pixels a step, not eight: with six vectors at once the engine ran out of registers and spilled.
constexpr std::size_t kSimdPixels = 4;

template <bool kTwo, bool kRgba>
void fuse_simd128(const RowInputs& in, uint8_t* out, std::size_t pixels) {
  const float* own = in.own;
  const float* next = in.next;
  const float* glow = in.glow;
  const float* p = in.p;
  const float* q = in.q;
  const v128_t own_dark = wasm_f32x4_splat(in.own_dark);
  const v128_t own_slope = wasm_f32x4_splat(in.own_slope);
  const v128_t next_dark = wasm_f32x4_splat(in.next_dark);
  const v128_t next_slope = wasm_f32x4_splat(in.next_slope);
  const v128_t most = wasm_f32x4_splat(static_cast<float>(1 / kMaskGain));
  const v128_t zero = wasm_f32x4_splat(0.0f);
  const v128_t one = wasm_f32x4_splat(1.0f);
  const v128_t e0 = wasm_f32x4_splat(kEncode[0]);
  const v128_t e1 = wasm_f32x4_splat(kEncode[1]);
  const v128_t e2 = wasm_f32x4_splat(kEncode[2]);
  const v128_t half = wasm_f32x4_splat(0.5f);
  // A whole number below 2^23 plus 2^23 is that number in the low bits of the float's.
  const v128_t magic = wasm_f32x4_splat(8388608.0f);
  const v128_t low_bits = wasm_i32x4_splat(0xFF);
  // The pixels' fourth byte, packed after the levels where the shuffle picks it up.
  const v128_t fourth = wasm_i32x4_splat(kRgba ? 0xFF : 0);
  const std::size_t lanes = pixels * kLanes;
  for (std::size_t i = 0; i < lanes; i += kSimdPixels * kLanes, out += kSimdPixels * 4) {
    v128_t level[3];
#pragma clang loop unroll(full)
    for (std::size_t k = 0; k < 3; ++k) {
      const std::size_t at = i + 4 * k;
      const v128_t v = wasm_v128_load(own + at);
      v128_t u = wasm_f32x4_mul(v, wasm_f32x4_add(own_dark, wasm_f32x4_mul(own_slope, v)));
      if constexpr (kTwo) {
        const v128_t w = wasm_v128_load(next + at);
        u = wasm_f32x4_add(u, wasm_f32x4_mul(w, wasm_f32x4_add(next_dark, wasm_f32x4_mul(next_slope, w))));
      }
      // least(u, most) and unit(o): pmin(a, b) is b < a ? b : a, pmax(a, b) a < b ? b : a.
      const v128_t g = wasm_f32x4_add(wasm_f32x4_mul(u, wasm_v128_load(q + at)), wasm_v128_load(glow + at));
      v128_t o = wasm_f32x4_add(wasm_f32x4_mul(wasm_f32x4_pmin(most, u), wasm_v128_load(p + at)), g);
      o = wasm_f32x4_pmin(wasm_f32x4_pmax(o, zero), one);
      const v128_t t = wasm_f32x4_sqrt(wasm_f32x4_sqrt(o));
      const v128_t y =
          wasm_f32x4_mul(t, wasm_f32x4_add(e0, wasm_f32x4_mul(t, wasm_f32x4_add(e1, wasm_f32x4_mul(t, e2)))));
      const v128_t n = wasm_f32x4_add(wasm_f32x4_floor(wasm_f32x4_add(y, half)), magic);
      level[k] = wasm_v128_and(n, low_bits);
    }
    // The 12 levels in order as bytes, then the fourth byte; then each pixel's three and that one.
    const v128_t bytes =
        wasm_u8x16_narrow_i16x8(wasm_i16x8_narrow_i32x4(level[0], level[1]), wasm_i16x8_narrow_i32x4(level[2], fourth));
    if constexpr (kRgba) {
      wasm_v128_store(out, wasm_i8x16_shuffle(bytes, bytes, 2, 1, 0, 12, 5, 4, 3, 12, 8, 7, 6, 12, 11, 10, 9, 12));
    } else {
      wasm_v128_store(out, wasm_i8x16_shuffle(bytes, bytes, 0, 1, 2, 12, 3, 4, 5, 12, 6, 7, 8, 12, 9, 10, 11, 12));
    }
  }
}

void row_simd128(const RowInputs& in, uint8_t* out, std::size_t pixels) {
  if (in.next != nullptr) {
    if (in.rgba) {
      fuse_simd128<true, true>(in, out, pixels);
    } else {
      fuse_simd128<true, false>(in, out, pixels);
    }
  } else if (in.rgba) {
    fuse_simd128<false, true>(in, out, pixels);
  } else {
    fuse_simd128<false, false>(in, out, pixels);
  }
}

#endif

using RowKernel = void (*)(const RowInputs&, uint8_t*, std::size_t);
using Spreader = void (*)(const float*, const int*, const float*, float*, float*, Span);

struct Kernel {
  const char* name;
  RowKernel run;
  std::size_t step;  // the pixels it takes at a time
  Spreader spread;
};

// The kernels this processor runs, the fastest first.
const std::vector<Kernel>& kernels() {
  static const std::vector<Kernel> k = [] {
    std::vector<Kernel> v;
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0)
      v.push_back({"avx2", row_avx2, kStep / kLanes, spread_avx2});
#endif
#if defined(__wasm_simd128__)
    v.push_back({"simd128", row_simd128, kSimdPixels, spread_plain});
#endif
    v.push_back({"plain", row_plain, 1, spread_plain});
    return v;
  }();
  return k;
}

}  // namespace

std::vector<std::string> kernel_names() {
  std::vector<std::string> names;
  for (const Kernel& k : kernels()) names.emplace_back(k.name);
  return names;
}

CrtScaler::CrtScaler(const std::string& kernel) {
  for (std::size_t i = 0; i < kernels().size(); ++i)
    if (kernels()[i].name == kernel) kernel_ = i;
}

const char* CrtScaler::kernel() const { return kernels()[kernel_].name; }

void CrtScaler::prepare(const Key& key) {
  width_ = key.picture.w;
  // A kernel step may start at any column, and its last one may run a step past the picture.
  lanes_ = static_cast<std::size_t>(width_) * kLanes + kStep + kWide;
  const std::vector<ColumnTap> columns = column_taps(key.source.w, width_);
  weight_.resize(static_cast<std::size_t>(width_));
  from_.resize(weight_.size());
  for (std::size_t x = 0; x < columns.size(); ++x) {
    weight_[x] = static_cast<float>(columns[x].weight);
    from_[x] = columns[x].from;
  }
  // For each source pixel, the columns whose light it is part of.
  reach_.assign(static_cast<std::size_t>(key.source.w), Span{});
  for (std::size_t x = 0; x < columns.size(); ++x) {
    const Span here{static_cast<int>(x), static_cast<int>(x) + 1};
    const auto i = static_cast<std::size_t>(columns[x].from);
    reach_[i] = reach_[i].joined(here);
    if (columns[x].weight > 0) reach_[i + 1] = reach_[i + 1].joined(here);
  }
  // The glow is taken at each source pixel and spread with the light; for each glow cell, the
  // source pixels that read it.
  const std::vector<ColumnTap> glow_taps = glow_column_taps(key.source.w);
  glow_reach_.assign(kGlowColumns, Span{});
  glow_from_.resize(glow_taps.size());
  glow_weight_.resize(glow_taps.size());
  for (std::size_t i = 0; i < glow_taps.size(); ++i) {
    const Span here{static_cast<int>(i), static_cast<int>(i) + 1};
    const auto c = static_cast<std::size_t>(glow_taps[i].from);
    glow_reach_[c] = glow_reach_[c].joined(here);
    if (glow_taps[i].weight > 0) glow_reach_[c + 1] = glow_reach_[c + 1].joined(here);
    glow_from_[i] = glow_taps[i].from;
    glow_weight_[i] = static_cast<float>(glow_taps[i].weight);
  }
  // The mask's lanes for every pixel of a row.
  const auto g = static_cast<float>(kGlowShare);
  for (int phase = 0; phase < 2; ++phase) {
    mask_p_[phase].assign(lanes_, 0.0f);
    mask_q_[phase].assign(lanes_, 0.0f);
  }
  for (std::size_t i = 0; i < lanes_; ++i) {
    const int channel = kLaneChannel[i % kLanes];
    for (int phase = 0; phase < 2; ++phase) {
      const MaskLane m = mask_lane(key.mask, static_cast<int>(i / kLanes), phase, channel);
      mask_p_[phase][i] = static_cast<float>(m.p * kMaskGain) * (1 - g);
      mask_q_[phase][i] = static_cast<float>(m.q) * (1 - g);
    }
  }
  beam_ = beam_rows(key.picture.h / kLines);
  for (Spread& s : spread_) {
    s.light.assign(lanes_, 0.0f);
    s.glow.assign(lanes_, 0.0f);
    s.line.assign(static_cast<std::size_t>(key.source.w + 1) * kCarried, 0.0f);
  }
  glow_line_.assign(static_cast<std::size_t>(kGlowColumns + 1) * kWide, 0.0f);
  grid_.clear();
  made_.clear();
  key_ = key;
  prepared_ = true;
}

// Source row `row` in light, with its glow, across `columns` of the picture; `keep` is a row still
// needed by this screen row.
const CrtScaler::Spread& CrtScaler::spread_row(const IndexedFrame& frame, int row, int keep, Span columns) {
  Spread* slot = nullptr;
  for (Spread& s : spread_)
    if (s.source == row) slot = &s;
  if (slot == nullptr) {
    // Rows are asked for in order: the lowest one not still needed is done with.
    for (Spread& s : spread_)
      if ((keep < 0 || s.source != keep) && (slot == nullptr || s.source < slot->source)) slot = &s;
    load_row(frame, row, *slot);
  }
  // The columns asked for that it does not hold yet, on either side of those it does.
  const Span want = slot->valid.joined(columns);
  const Spreader spread = kernels()[kernel_].spread;
  const auto part = [&](int a, int b) {
    if (a < b) spread(slot->line.data(), from_.data(), weight_.data(), slot->light.data(), slot->glow.data(), {a, b});
  };
  if (slot->valid.empty()) {
    part(want.first, want.last);
  } else {
    part(want.first, slot->valid.first);
    part(slot->valid.last, want.last);
  }
  slot->valid = want;
  return *slot;
}

// A source row's pixels in light, each with the glow of the row's line pair at its place (its share
// taken).
void CrtScaler::load_row(const IndexedFrame& frame, int row, Spread& slot) {
  const uint8_t* src = frame.pixels + static_cast<std::ptrdiff_t>(row) * frame.width;
  const ColumnTap down = glow_row_tap(pair_of(row));
  const F4 w = F4{1, 1, 1, 1} * static_cast<float>(down.weight);
  const auto share = static_cast<float>(kGlowShare);
  const std::size_t below = static_cast<std::size_t>(std::min(down.from + 1, kGlowRows - 1));
  const float* top = &grid_[static_cast<std::size_t>(down.from) * kGlowColumns * kWide];
  const float* bottom = &grid_[below * kGlowColumns * kWide];
  for (std::size_t c = 0; c < static_cast<std::size_t>(kGlowColumns); ++c) {
    const F4 t = load4(top + c * kWide);
    store4(&glow_line_[c * kWide], share * (t + w * (load4(bottom + c * kWide) - t)));
  }
  // (The glow's line has one dark cell more, read with no weight at the right edge.)
  float* __restrict line = slot.line.data();
  const float* __restrict light = light_.data();
  const float* __restrict glow = glow_line_.data();
  const int* __restrict cell = glow_from_.data();
  const float* __restrict weight = glow_weight_.data();
  for (std::size_t x = 0; x < static_cast<std::size_t>(frame.width); ++x) {
    float* out = line + x * kCarried;
    store4(out, load4(light + kWide * static_cast<std::size_t>(src[x])));
    const float* left = glow + static_cast<std::size_t>(cell[x]) * kWide;
    const F4 l = load4(left);
    store4(out + kWide, l + weight[x] * (load4(left + kWide) - l));
  }
  slot.source = row;
  slot.valid = {};
}

// This frame's glow cells, and for each row of them the cells that differ from the last frame's.
void CrtScaler::update_glow(const IndexedFrame& frame, bool all) {
  std::vector<float> grid = glow_grid(frame, light_.data());
  glow_changed_.assign(kGlowRows, Span{});
  constexpr std::size_t kRow = static_cast<std::size_t>(kGlowColumns) * kWide;
  for (std::size_t r = 0; r < static_cast<std::size_t>(kGlowRows); ++r) {
    if (all || grid_.size() != grid.size()) {
      glow_changed_[r] = {0, kGlowColumns};
      continue;
    }
    const float* a = &grid[r * kRow];
    const float* b = &grid_[r * kRow];
    for (int c = 0; c < kGlowColumns; ++c) {
      const std::size_t at = static_cast<std::size_t>(c) * kWide;
      if (a[at] != b[at] || a[at + 1] != b[at + 1] || a[at + 2] != b[at + 2])
        glow_changed_[r] = glow_changed_[r].joined({c, c + 1});
    }
  }
  grid_.swap(grid);
}

Span CrtScaler::reach(const std::vector<Span>& reach, Span source) {
  if (source.empty()) return {};
  return reach[static_cast<std::size_t>(source.first)].joined(reach[static_cast<std::size_t>(source.last - 1)]);
}

// The columns of the picture a source row's changes reach: its changed pixels and its glow's.
Span CrtScaler::changed(const Damage& damage, int row) const {
  const ColumnTap down = glow_row_tap(pair_of(row));
  const Span cells = glow_changed_[static_cast<std::size_t>(down.from)].joined(
      glow_changed_[static_cast<std::size_t>(std::min(down.from + 1, kGlowRows - 1))]);
  return reach(reach_, damage.rows[static_cast<std::size_t>(row)].joined(reach(glow_reach_, cells)));
}

std::vector<Rect> CrtScaler::draw(const IndexedFrame& frame, Mask mask, Size picture, uint32_t* out,
                                  std::ptrdiff_t pitch, const Damage& damage, PixelOrder order) {
  if (frame.pixels == nullptr || frame.palette == nullptr || frame.width < kGlowColumns || frame.height < kGlowRows ||
      frame.height > kLines || kLines % frame.height != 0 || picture.w < 1 || picture.h < kLines ||
      picture.h % kLines != 0)
    return {};
  const int rows = picture.h / kLines;
  const Key key{{frame.width, frame.height}, mask, picture};
  if (!prepared_ || !(key == key_)) prepare(key);
  const bool all = damage.all || damage.rows.size() != static_cast<std::size_t>(frame.height);
  // This frame's colours in light, and its glow.
  light_ = palette_light(frame.palette);
  update_glow(frame, all);
  for (Spread& s : spread_) s.source = -1;
  made_.clear();
  scan_ = kLines / frame.height;

  const Kernel& k = kernels()[kernel_];
  const int height = kLines * rows;
  const std::vector<Span> painted = all ? std::vector<Span>{} : painted_rows(damage.painted, width_, height);
  std::vector<Span> drawn(static_cast<std::size_t>(height));
  const int scan = scan_;
  auto* line = reinterpret_cast<uint8_t*>(out);
  for (int y = 0; y < height; ++y, line += pitch) {
    const int at = y / rows;
    const auto j = static_cast<std::size_t>(y % rows);
    const RowBeam& beam = beam_[j];
    const int beside = at + beam.side;
    Recipe recipe{at / scan, -1, mask == Mask::shadow ? y % 2 : 0};
    recipe.own_dark = static_cast<float>(beam.own_dark);
    recipe.own_slope = static_cast<float>(beam.own_bright - beam.own_dark);
    if (beam.side != 0 && beside >= 0 && beside < kLines) {
      recipe.next_dark = static_cast<float>(beam.next_dark);
      recipe.next_slope = static_cast<float>(beam.next_bright - beam.next_dark);
      if (beside / scan == recipe.own) {
        // Both lines show the same source row: one spread row with both weights. (The rows either
        // side of the gap between a double-scanned row's lines come out the same.)
        recipe.own_dark += recipe.next_dark;
        recipe.own_slope += recipe.next_slope;
        recipe.next_dark = 0;
        recipe.next_slope = 0;
      } else {
        recipe.next = beside / scan;
      }
    }
    // What of this row changed: its lines' changed pixels, their glow's changed cells, the panels.
    Span span{0, width_};
    if (!all) {
      span = changed(damage, recipe.own).joined(painted[static_cast<std::size_t>(y)]);
      if (recipe.next >= 0) span = span.joined(changed(damage, recipe.next));
      if (span.empty()) continue;
    }
    // The kernel's whole steps from the span's start, as far as the picture goes.
    const auto step = static_cast<int>(k.step);
    span.last = std::min(width_, span.first + (span.last - span.first + step - 1) / step * step);
    drawn[static_cast<std::size_t>(y)] = span;
    const std::size_t offset = static_cast<std::size_t>(span.first) * sizeof(uint32_t);
    const std::size_t bytes = static_cast<std::size_t>(span.last - span.first) * sizeof(uint32_t);
    // A row made of the same as one of the last few is a copy of it (the double scan's twin lines).
    const auto same = std::find_if(made_.begin(), made_.end(), [&](const Made& m) {
      return m.recipe == recipe && m.span.first <= span.first && m.span.last >= span.last;
    });
    if (same != made_.end()) {
      std::memcpy(line + offset, same->row + offset, bytes);
      continue;
    }
    RowInputs in{};
    const Spread& own = spread_row(frame, recipe.own, recipe.next, span);
    in.own = own.light.data();
    in.glow = own.glow.data();
    in.next = recipe.next >= 0 ? spread_row(frame, recipe.next, recipe.own, span).light.data() : nullptr;
    in.p = mask_p_[recipe.phase].data();
    in.q = mask_q_[recipe.phase].data();
    in.own_dark = recipe.own_dark;
    in.own_slope = recipe.own_slope;
    in.next_dark = recipe.next_dark;
    in.next_slope = recipe.next_slope;
    in.rgba = order == PixelOrder::rgba;
    const std::size_t skip = static_cast<std::size_t>(span.first) * kLanes;
    in.own += skip;
    in.next = in.next != nullptr ? in.next + skip : nullptr;
    in.glow += skip;
    in.p += skip;
    in.q += skip;
    // Whole steps straight into the row, the last pixels through the tail.
    const auto pixels = static_cast<std::size_t>(span.last - span.first);
    const std::size_t whole = pixels / k.step * k.step;
    if (whole > 0) k.run(in, line + offset, whole);
    if (whole < pixels) {
      const std::size_t past = whole * kLanes;
      in.own += past;
      in.next = in.next != nullptr ? in.next + past : nullptr;
      in.glow += past;
      in.p += past;
      in.q += past;
      tail_.resize(k.step * sizeof(uint32_t));
      k.run(in, tail_.data(), k.step);
      std::memcpy(line + offset + whole * sizeof(uint32_t), tail_.data(), (pixels - whole) * sizeof(uint32_t));
    }
    if (made_.size() == kMadeKept) made_.erase(made_.begin());
    made_.push_back({recipe, span, line});
  }
  return bands(drawn, kMostBands);
}

}  // namespace plat::crt
