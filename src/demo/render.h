// render: start-up tables and buffers, the plasma, the palettes and the triangle fill.
#pragma once

#include <cstdint>

namespace demo {

constexpr int kAngles = 360;
constexpr double kPiApprox = 3.1415;  // the tables' constant: not pi, and the picture relies on it
constexpr int kZBufferBytes = 65536;
constexpr int kPlasmaBytes = 65535;  // the texture's size as the demo clears and copies it
constexpr int kPlasmaAlloc = 65536;  // allocated one more so texel index 65535 is inside
constexpr int kSinkurva = 256;

extern float sintab[kAngles];
extern float costab[kAngles];
extern uint16_t* zbuffer1;  // columns 0 to 159
extern uint16_t* zbuffer2;  // columns 160 to 319
extern uint8_t* plasma;     // texture, rows of 256 texels

// Plasma wave positions, kept from call to call.
extern int16_t gsinpos, gsinpos2, gsinpos3, gsinpos4;
extern const int8_t sinkurva[kSinkurva];

// Fills sintab and costab (the first step of setup).
void make_tables();
void setup();
void end();
// No buffers and the plasma waves at their start (as the program starts).
void reset_render();
void pal();
// A colour register's three 6-bit components.
struct Colour6 {
  uint8_t r, g, b;
};
// The picture scene's palette entry `index`, as pal2 sets it (the icon draws with it too).
Colour6 pal2_colour(uint8_t index);
void pal2();
void updateplasma();

void textpoly(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, int16_t u1, int16_t v1,
              int16_t u2, int16_t v2, int16_t u3, int16_t v3, int16_t z1, int16_t z2, int16_t z3);
void textleftpoly(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t y4, int16_t u1, int16_t v1, int16_t u2,
                  int16_t v2, int16_t u4, int16_t v4, int16_t z1, int16_t z2, int16_t z4);
void textrightpoly(int16_t x3, int16_t y3, int16_t x2, int16_t y2, int16_t y4, int16_t u3, int16_t v3, int16_t u2,
                   int16_t v2, int16_t u4, int16_t v4, int16_t z4, int16_t z2, int16_t z3);

}  // namespace demo
