// layout: window sizes, the letterbox, the integer fit, the stage and the panels' places.
#include "layout.h"

#include <algorithm>

#include "../common/screen_shape.h"

namespace plat {

namespace {

constexpr int kUnitW = 320;
constexpr int kUnitH = 240;
constexpr int kPanelMargin = 8;  // between a panel and the window's edges, at zoom 1

bool fits(Size s, Size within) { return s.w <= within.w && s.h <= within.h; }

// The integer nearest to a / b for positive values, halves rounded up; at least 1.
int nearest_factor(int a, int b) { return std::max(1, (2 * a + b) / (2 * b)); }

Rect centred(Size out, int w, int h) { return {(out.w - w) / 2, (out.h - h) / 2, w, h}; }

}  // namespace

bool scaling_from_name(const std::string& name, Scaling& out) {
  for (const Scaling s : {Scaling::sharp, Scaling::integer, Scaling::smooth})
    if (name == scaling_name(s)) {
      out = s;
      return true;
    }
  return false;
}

const char* scaling_name(Scaling scaling) {
  switch (scaling) {
    case Scaling::integer:
      return "integer";
    case Scaling::smooth:
      return "smooth";
    case Scaling::sharp:
      break;
  }
  return "sharp";
}

Size start_window_size(int scale, Size usable) {
  if (scale > 0) return {scale * kUnitW, scale * kUnitH};
  for (const Size s : {Size{1600, 1200}, Size{1280, 960}, Size{960, 720}})
    if (fits(s, usable)) return s;
  // Smaller desktops: the largest 4:3 size in quarter steps of 320 by 240 that fits.
  constexpr int kStepW = kUnitW / 4;
  constexpr int kStepH = kUnitH / 4;
  const int n = std::max(4, std::min(usable.w / kStepW, usable.h / kStepH));
  return {n * kStepW, n * kStepH};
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
  return centred(out, w, h);
}

std::array<Rect, 4> bars_around(Size out, const Rect& picture) {
  const int right = picture.x + picture.w;
  const int bottom = picture.y + picture.h;
  return {{{0, 0, out.w, picture.y},
           {0, bottom, out.w, out.h - bottom},
           {0, picture.y, picture.x, picture.h},
           {right, picture.y, out.w - right, picture.h}}};
}

Rect integer_fit(Size source, Size out) {
  if (source.w <= 0 || source.h <= 0) return fit_4_3(out);
  // Both modes are 8:5 images shown at 4:3, so a pixel is 5 units wide and 6 tall.
  for (int down = out.h / source.h; down >= 1; --down) {
    const int across = std::max(1, (down * kPixelShapeWidth * 2 + kPixelShapeHeight) / (2 * kPixelShapeHeight));
    if (source.w * across <= out.w) return centred(out, source.w * across, source.h * down);
  }
  return fit_4_3(out);
}

Rect picture_rect(Scaling scaling, Size source, Size out) {
  return scaling == Scaling::integer ? integer_fit(source, out) : fit_4_3(out);
}

Size integer_stage(Size source, Size dest) {
  if (source.w <= 0 || source.h <= 0) return source;
  return {source.w * nearest_factor(dest.w, source.w), source.h * nearest_factor(dest.h, source.h)};
}

int overlay_zoom(const Rect& picture) { return std::max(1, picture.h / 1080); }

Rect corner_panel(Size out, const Rect& picture, Size panel) {
  const int k = overlay_zoom(picture);
  const int w = panel.w * k;
  const int h = panel.h * k;
  return {std::max(0, out.w - kPanelMargin * k - w), std::max(0, out.h - kPanelMargin * k - h), w, h};
}

Rect centred_panel(Size out, const Rect& picture, Size panel) {
  if (panel.w <= 0 || panel.h <= 0) return {};
  int w = panel.w * overlay_zoom(picture);
  int h = panel.h * overlay_zoom(picture);
  // Too large for the window: shrunk to fit, keeping its shape.
  if (w > out.w || h > out.h) {
    const double f = std::min(static_cast<double>(out.w) / w, static_cast<double>(out.h) / h);
    w = std::max(1, static_cast<int>(w * f));
    h = std::max(1, static_cast<int>(h * f));
  }
  return centred(out, w, h);
}

}  // namespace plat
