// mcga: mode set, colour registers and single pixels of the screen, over the platform's ports and memory.
#include "mcga.h"

#include "../platform/platform.h"
#include "wrap16.h"

namespace demo {

void setpal(uint8_t color, uint8_t red, uint8_t green, uint8_t blue) {
  // Index first, then the three components; the register keeps only their low 6 bits.
  plat::outp(plat::kDacWriteIndex, color);
  plat::outp(plat::kDacData, red);
  plat::outp(plat::kDacData, green);
  plat::outp(plat::kDacData, blue);
}

void graph_on() { plat::set_video_mode(plat::kModeGraphics); }

void graph_off() { plat::set_video_mode(plat::kModeText); }

void setpixel(uint16_t pos, uint8_t col) { plat::frame_memory()[pos] = col; }

uint8_t getpixel(int16_t x, int16_t y) {
  // (y * 5) * 64 + x in 16 bits: the same offset as 320 * y + x modulo 65536.
  const uint16_t pos = u16(u16(u16(y * 5) * 64) + x);
  return plat::frame_memory()[pos];
}

void putpixel(int16_t x, int16_t y, uint8_t color) {
  // y * 256 + y * 64 + x in 16 bits.
  const uint16_t pos = u16(u16(y * 256) + u16(y * 64) + x);
  plat::frame_memory()[pos] = color;
}

void fillscreen(uint8_t color) {
  // 32000 stores of the colour doubled into 16 bits, offsets 0 to 63998.
  uint8_t* screen = plat::frame_memory();
  for (int pos = 0; pos < kScreenBytes; pos += 2) {
    screen[pos] = color;
    screen[pos + 1] = color;
  }
}

}  // namespace demo
