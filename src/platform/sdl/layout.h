// layout: where the 4:3 picture goes in the window, and the integer pre-scale that keeps it sharp.
#pragma once

namespace plat {

struct Size {
  int w = 0;
  int h = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const Rect&) const = default;
};

// The window's first size: `scale` × 320 by `scale` × 240 when scale > 0, otherwise the largest of
// 1600×1200, 1280×960 and 960×720 that fits `usable`, else the largest multiple of 320×240 that
// does (320×240 at the least).
Size start_window_size(int scale, Size usable);

// The largest 4:3 rectangle centred in `out`, the rest black bars.
Rect fit_4_3(Size out);

// The size of the nearest-neighbour stage: `source` scaled in each direction by the integer
// nearest to the factor that reaches `dest` (1 at the least). Linear filtering then covers the
// remaining fraction, so whole factors stay crisp and fractional ones have no uneven rows.
Size integer_stage(Size source, Size dest);

}  // namespace plat
