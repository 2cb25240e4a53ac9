// look: a VGA monitor's picture from its physics: 400 lines, a beam that widens with its current, a
// phosphor mask, the glass's glow; where the picture goes and every constant of the look.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "../common/picture.h"

namespace plat::crt {

// Both modes reach the tube as 400 lines: the 200 rows of the graphics mode scanned twice, the text
// screen's 400 rows once.
constexpr int kLines = 400;
// `auto` shows the look from this many screen rows a line: below it a line has no room for its beam.
constexpr int kAutoRows = 3;
// The tube's light from the DAC's level: (c / 255) ^ 2.2. All blending is done on that light.
constexpr double kGamma = 2.2;

// The beam's vertical spread (the standard deviation of its spot, in line pitches) at no current and
// at full current: it grows with brightness, so dark lines stand apart and bright ones nearly meet.
constexpr double kSpotDark = 0.22;
constexpr double kSpotBright = 0.36;
// How far either side of a pixel's edge the beam's spot takes to cross it, in line pitches.
constexpr double kEdge = 0.35;
// The mask: the phosphor of a column's own colour gets 1 + 2 s of the light, the other two 1 - s.
constexpr double kMaskStrength = 0.25;
// The share of the light the glass scatters into the glow, and the glow's grid and kernel.
constexpr double kGlowShare = 0.04;
constexpr int kGlowColumns = 80;
constexpr int kGlowRows = 50;
constexpr std::array<int, 7> kGlowKernel = {1, 6, 15, 20, 15, 6, 1};  // over 64, across and down

enum class Mode { automatic, on, off };
enum class Mask { grille, shadow };

// "auto", "on", "off"; false for anything else.
bool mode_from_name(const std::string& name, Mode& out);
const char* mode_name(Mode mode);
// The mode after `mode` as C cycles them: auto, on, off, auto.
Mode next_mode(Mode mode);
// "grille", "shadow"; false for anything else.
bool mask_from_name(const std::string& name, Mask& out);
const char* mask_name(Mask mask);

// Whole screen rows each of the 400 lines gets in the largest 4:3 picture that fits `out`; 0 below
// 400 rows.
int rows_per_line(Size out);
// Whether `mode` draws the look at `rows` rows a line: on from 1, auto from kAutoRows, off never.
bool shown(Mode mode, int rows);
// The picture at `rows` rows a line: 400 × rows tall, 4:3 wide to the nearest pixel.
Size picture_size(int rows);
// That picture centred in `out`.
Rect picture_rect(Size out, int rows);

// Screen row r shows line r / k; within the line it is row r % k. How it takes its light: from its
// own line, and when it lies off the line's centre from the next line on that side (`side` -1 above,
// +1 below, 0 none). The light of a line of level v (0 to 1) reaching the row is
// v × (dark + (bright - dark) × v) for each of the two lines: the beam's spot mixes its dark and its
// full-current profile by v.
struct RowBeam {
  double offset = 0;  // the row's centre from its line's centre, in line pitches (-0.5 to 0.5)
  int side = 0;
  double own_dark = 0;
  double own_bright = 0;
  double next_dark = 0;
  double next_bright = 0;
};
// The k rows of a line at k rows a line. Each spot profile is normalised so that an even field of
// level v gives its rows v on average: the look keeps the picture's light.
std::vector<RowBeam> beam_rows(int rows);

// Where screen column x (of `width`) takes its light along a line of `source` pixels: pixel `from`,
// and `from + 1` with the share `weight` (0 to 1), as the spot crosses the edge between them.
struct ColumnTap {
  int from = 0;
  double weight = 0;
};
std::vector<ColumnTap> column_taps(int source, int width);

// The mask at screen pixel (x, y) for a channel (0 red, 1 green, 2 blue): the light u of that
// channel becomes min(u a, 1) p + u q with a = 1 + 2 s. A column of the channel's own colour has
// p 1, q 0; the other two p -1/2, q 3/2, which take what the own colour's phosphor could not show,
// so a triad keeps its light. The aperture grille is columns red, green, blue; the shadow mask's
// every other row is shifted by half a triad.
struct MaskLane {
  double p = 0;
  double q = 0;
};
constexpr double kMaskGain = 1 + 2 * kMaskStrength;
MaskLane mask_lane(Mask mask, int x, int y, int channel);

// 8-bit level to light, and light (clamped to 0 to 1) to the nearest 8-bit level.
double light(int level);
int level(double light);
// The light of each level, as floats.
const std::array<float, 256>& level_lights();
// Each of 256 XRGB8888 colours' light in 4 lanes: blue, green, red (the order of the bytes), 0.
std::vector<float> palette_light(const uint32_t* palette);

// The glow: the frame's light averaged into kGlowColumns × kGlowRows cells and spread by the
// kernel (nothing comes in from beyond the picture), row by row. `light` holds 4 values for each
// palette entry (its components in the order of the pixel format's bytes), and so does each cell.
std::vector<float> glow_grid(const IndexedFrame& frame, const float* light);
// Where a line pair (lines 2p and 2p + 1) and a screen column read the glow: grid row or column
// `from` and `from + 1` with the share `weight`.
ColumnTap glow_row_tap(int pair);
std::vector<ColumnTap> glow_column_taps(int width);

}  // namespace plat::crt
