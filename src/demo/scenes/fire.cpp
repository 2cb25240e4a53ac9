// scenes: the two fire filters, in-place smoothing passes over the work page and its margin.
#include <cstdint>
#include <cstring>

#include "../dbuffer.h"
#include "../rtl.h"
#include "../scenes.h"

namespace demo {

namespace {

constexpr int kFirst = 64640;  // both passes run from here down to kLast
constexpr int kLast = 641;     // rows 0 and 1 (and pixel 640) are never changed
constexpr int kRow = kScreenWidth;
constexpr int kCoolings = 2000;
constexpr int kBandStart = 16000;  // the random cooling hits rows 50 to 149
constexpr int kBandBytes = 32000;

}  // namespace

// Each pixel becomes the mean of its left, right, below-left and below neighbours, in descending
// order: the right and lower ones already hold this pass's values, so flames climb and lean right.
void eld() {
  uint8_t* p = page2;
  unsigned carried = p[kFirst + 1];  // the right neighbour's new value
  for (int n = kFirst; n >= kLast; --n) {
    const unsigned rest = unsigned{p[n - 1]} + p[n + kRow - 1] + p[n + kRow];
    carried = (rest + carried) >> 2;
    p[n] = static_cast<uint8_t>(carried);
  }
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
    if (col2 < col) p[pos] = static_cast<uint8_t>(col - col2);
  }

  uint8_t out[kRow];
  for (int hi = kFirst; hi >= kLast; hi -= kRow) {
    const int lo = hi - kRow + 1 < kLast ? kLast : hi - kRow + 1;
    const int count = hi - lo + 1;
    for (int k = 0; k < count; ++k) {
      const int n = lo + k;
      out[k] = static_cast<uint8_t>(
          (unsigned{p[n - kRow - 1]} + p[n - kRow + 1] + p[n - 1] + p[n]) >> 2);
    }
    std::memcpy(p + lo, out, static_cast<std::size_t>(count));
  }
}

}  // namespace demo
