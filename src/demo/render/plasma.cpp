// render: the plasma texture, four travelling sine waves mirrored into a 100 by 100 texel square.
#include <cstddef>
#include <cstdint>

#include "../render.h"
#include "../wrap16.h"

namespace demo {

// One sine period, round(128 * sin(2 pi i / 256)); the seven +128 peaks are stored as 0x80 (-128),
// which the modulo-256 sum cannot tell apart.
// clang-format off
const int8_t sinkurva[kSinkurva] = {
       0,    3,    6,    9,   13,   16,   19,   22,   25,   28,   31,   34,   37,   40,   43,   46,
      49,   52,   55,   58,   60,   63,   66,   68,   71,   74,   76,   79,   81,   84,   86,   88,
      91,   93,   95,   97,   99,  101,  103,  105,  106,  108,  110,  111,  113,  114,  116,  117,
     118,  119,  121,  122,  122,  123,  124,  125,  126,  126,  127,  127,  127, -128, -128, -128,
    -128, -128, -128, -128,  127,  127,  127,  126,  126,  125,  124,  123,  122,  122,  121,  119,
     118,  117,  116,  114,  113,  111,  110,  108,  106,  105,  103,  101,   99,   97,   95,   93,
      91,   88,   86,   84,   81,   79,   76,   74,   71,   68,   66,   63,   60,   58,   55,   52,
      49,   46,   43,   40,   37,   34,   31,   28,   25,   22,   19,   16,   13,    9,    6,    3,
       0,   -3,   -6,   -9,  -13,  -16,  -19,  -22,  -25,  -28,  -31,  -34,  -37,  -40,  -43,  -46,
     -49,  -52,  -55,  -58,  -60,  -63,  -66,  -68,  -71,  -74,  -76,  -79,  -81,  -84,  -86,  -88,
     -91,  -93,  -95,  -97,  -99, -101, -103, -105, -106, -108, -110, -111, -113, -114, -116, -117,
    -118, -119, -121, -122, -122, -123, -124, -125, -126, -126, -127, -127, -127, -128, -128, -128,
    -128, -128, -128, -128, -127, -127, -127, -126, -126, -125, -124, -123, -122, -122, -121, -119,
    -118, -117, -116, -114, -113, -111, -110, -108, -106, -105, -103, -101,  -99,  -97,  -95,  -93,
     -91,  -88,  -86,  -84,  -81,  -79,  -76,  -74,  -71,  -68,  -66,  -63,  -60,  -58,  -55,  -52,
     -49,  -46,  -43,  -40,  -37,  -34,  -31,  -28,  -25,  -22,  -19,  -16,  -13,   -9,   -6,   -3,
};
// clang-format on

namespace {

constexpr int kQuarter = 50;          // columns 0 to 49 computed, mirrored to 99 down to 50
constexpr int kLastRow = 49;          // row counters 1 to 49, mirrored to rows 98 down to 50
constexpr int kMirror = 99;           // the square's last column and row
constexpr std::ptrdiff_t kRow = 256;  // texels per texture row

uint8_t wave(int index) { return static_cast<uint8_t>(sinkurva[index & 0xFF]); }

// After the advance a position past 255 starts again at 0 (it does not wrap modulo 256).
int16_t advance(int16_t pos, int by) {
  const int16_t next = add16(pos, by);
  return next > 255 ? int16_t{0} : next;
}

}  // namespace

void updateplasma() {
  const int p1 = gsinpos, p2 = gsinpos2, p3 = gsinpos3, p4 = gsinpos4;

  // The two column waves are the same for every row: sum them once per call.
  uint8_t columns[kQuarter];
  for (int c = 0; c < kQuarter; ++c) {
    columns[c] = u8(wave(c + p1) + wave(c + p3));
  }

  for (int r = 1; r <= kLastRow; ++r) {
    const uint8_t rows = u8(wave(r + p2) + wave(r + p4));
    uint8_t* top = plasma + kRow * r;
    uint8_t* bottom = plasma + kRow * (kMirror - r);
    for (int c = 0; c < kQuarter; ++c) {
      uint8_t col = u8(columns[c] + rows);
      col = col == 0 ? uint8_t{1} : col;  // 0 is transparent to the fill: never write it
      top[c] = col;
      top[kMirror - c] = col;
      bottom[c] = col;
      bottom[kMirror - c] = col;
    }
  }

  gsinpos = advance(gsinpos, 1);
  gsinpos2 = advance(gsinpos2, 1);
  gsinpos3 = advance(gsinpos3, 2);
  gsinpos4 = advance(gsinpos4, 3);
}

}  // namespace demo
