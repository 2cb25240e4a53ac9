// mcga: screen and palette primitives, and the picture and palette file loaders.
#pragma once

#include <cstdint>

namespace demo {

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr int kScreenBytes = kScreenWidth * kScreenHeight;  // 64000 shown bytes
constexpr int kVideoWindow = 65536;                         // the 64 KiB window at A000h

void setpal(uint8_t color, uint8_t red, uint8_t green, uint8_t blue);
void graph_on();
void graph_off();
void setpixel(uint16_t pos, uint8_t col);
uint8_t getpixel(int16_t x, int16_t y);
void putpixel(int16_t x, int16_t y, uint8_t color);
void fillscreen(uint8_t color);

// File loaders (reached only from tests). A file that cannot be opened changes nothing
// and reports one line on stderr.
void loadpal(const char* namn);
void loadraw(const char* namn);
void loadraw2(const char* namn);
void dbloadraw(const char* namn, uint8_t* ptr);

}  // namespace demo
