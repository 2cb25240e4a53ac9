// dbuffer: off-screen pages, depth buffers and page presentation.
#pragma once

#include <cstdint>

#include "mcga.h"

namespace demo {

constexpr int kPageBytes = kScreenBytes;  // 64000
// Rows below page2 that the fire passes run over (indices 64000 to 64960); kept, never cleared.
constexpr int kFireMargin = 961;
// page2 spans the whole 64 KiB its 16-bit pixel offsets can reach: the page, the fire margin, slack.
constexpr int kPage2Alloc = 65536;
constexpr int kZWords = 32768;  // words per depth buffer
constexpr uint16_t kZFar = 65000;

extern uint8_t* page1;  // the screen's frame memory
extern uint8_t* page2;  // the work page (plus the fire margin)
extern uint8_t* page3;  // allocated and cleared, never drawn on

void initdb();
// No pages (as the program starts; tests run many scenes in one process).
void reset_dbuffer();
void clrpage(uint8_t* dest, uint8_t color);
void clrpage2(uint8_t* dest, uint8_t col);
uint8_t dbgetpixel(int16_t x, int16_t y);
void dbputpixel(int16_t x, int16_t y, uint8_t color);
void copypage(const uint8_t* scr, uint8_t* dest);
void showpage(const uint8_t* src);
void clearz();

}  // namespace demo
