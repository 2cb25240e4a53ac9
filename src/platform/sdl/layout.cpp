// layout: window sizes, the letterbox and the integer stage.
#include "layout.h"

#include <algorithm>

namespace plat {

namespace {

constexpr int kUnitW = 320;
constexpr int kUnitH = 240;

bool fits(Size s, Size within) { return s.w <= within.w && s.h <= within.h; }

// The integer nearest to a / b for positive values, halves rounded up; at least 1.
int nearest_factor(int a, int b) { return std::max(1, (2 * a + b) / (2 * b)); }

}  // namespace

Size start_window_size(int scale, Size usable) {
  if (scale > 0) return {scale * kUnitW, scale * kUnitH};
  for (const Size s : {Size{1600, 1200}, Size{1280, 960}, Size{960, 720}})
    if (fits(s, usable)) return s;
  const int n = std::max(1, std::min(usable.w / kUnitW, usable.h / kUnitH));
  return {n * kUnitW, n * kUnitH};
}

Rect fit_4_3(Size out) {
  if (out.w <= 0 || out.h <= 0) return {};
  // Width-limited when the window is taller than 4:3, height-limited otherwise.
  int w = out.w;
  int h = out.w * 3 / 4;
  if (h > out.h) {
    h = out.h;
    w = out.h * 4 / 3;
  }
  return {(out.w - w) / 2, (out.h - h) / 2, w, h};
}

Size integer_stage(Size source, Size dest) {
  if (source.w <= 0 || source.h <= 0) return source;
  return {source.w * nearest_factor(dest.w, source.w), source.h * nearest_factor(dest.h, source.h)};
}

}  // namespace plat
