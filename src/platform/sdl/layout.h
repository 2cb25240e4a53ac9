// layout: where the 4:3 picture goes in the window for each scaling, and where the overlay's panels go.
#pragma once

#include <array>
#include <string>

#include "../common/picture.h"

namespace plat {

// How the picture is scaled to the window.
// sharp: nearest-neighbour to whole multiples, then linear onto the 4:3 rectangle;
// integer: the largest whole factors across and down that keep the shape nearest 4:3, exact pixels;
// smooth: linear onto the 4:3 rectangle.
enum class Scaling { sharp, integer, smooth };
// "sharp", "integer", "smooth"; false for anything else.
bool scaling_from_name(const std::string& name, Scaling& out);
const char* scaling_name(Scaling scaling);

// The window's first size: `scale` × 320 by `scale` × 240 when scale > 0, otherwise the largest of
// 1600×1200, 1280×960 and 960×720 that fits `usable` (the desktop less the window's frame), else
// the largest multiple of 80×60 that does (320×240 at the least).
Size start_window_size(int scale, Size usable);

// The largest 4:3 rectangle centred in `out`, the rest black bars.
Rect fit_4_3(Size out);

// The black bars around `picture` in `out`: above, below, left, right (some of them empty).
std::array<Rect, 4> bars_around(Size out, const Rect& picture);

// For `integer`: `source` scaled by whole factors a across and b down, centred in `out`. b is the
// largest factor for which the a nearest to a 4:3 shape (b × 5 / 6 for both modes, halves up) fits
// across; when not even 1 by 1 fits, the 4:3 fit instead.
Rect integer_fit(Size source, Size out);

// Where `source` (320×200 or 640×400) goes in a drawable of `out` pixels.
Rect picture_rect(Scaling scaling, Size source, Size out);

// The size of the nearest-neighbour stage: `source` scaled in each direction by the integer
// nearest to the factor that reaches `dest` (1 at the least). Linear filtering then covers the
// remaining fraction, so whole factors stay crisp and fractional ones have no uneven rows.
Size integer_stage(Size source, Size dest);

// The overlay's pixel zoom for a picture of `picture` rows: 1 below 2160 rows, 2 from 2160, and so on,
// so that its text stays small next to the picture.
int overlay_zoom(const Rect& picture);

// The status panel, `panel` pixels at zoom 1: in the window's bottom-right corner, a margin away
// from its edges, so over the right or bottom bar wherever the bars are wide enough. The credits and
// the picture's lettering are in the upper part, so the corner never hides them.
Rect corner_panel(Size out, const Rect& picture, Size panel);

// The help panel: centred, at the overlay's zoom or smaller so that it fits in `out`.
Rect centred_panel(Size out, const Rect& picture, Size panel);

}  // namespace plat
