// dbuffer: the work pages, page clears and copies, presentation and the depth clear.
#include "dbuffer.h"

#include <cstring>

#include "../platform/platform.h"
#include "render.h"
#include "wrap16.h"

namespace demo {

uint8_t* page1 = nullptr;
uint8_t* page2 = nullptr;
uint8_t* page3 = nullptr;

namespace {

// A page that cannot be had ends the run silently, with the display left as it is.
uint8_t* alloc_page(int bytes) {
  void* block = plat::mem_alloc(static_cast<std::size_t>(bytes));
  if (block == nullptr) plat::exit_process(1);
  return static_cast<uint8_t*>(block);
}

}  // namespace

void initdb() {
  page1 = plat::frame_memory();
  // The second call reuses the pages of the first. page2 carries the fire's hidden margin,
  // zero from the start and never touched by the page operations.
  if (page2 == nullptr) {
    page2 = alloc_page(kPage2Alloc);
    std::memset(page2 + kPageBytes, 0, kPage2Alloc - kPageBytes);
  }
  if (page3 == nullptr) page3 = alloc_page(kPageBytes);
  clrpage(page1, 0);
  clrpage(page2, 0);
  clrpage(page3, 0);
}

void reset_dbuffer() { page1 = page2 = page3 = nullptr; }

void clrpage(uint8_t* dest, uint8_t color) { std::memset(dest, color, kPageBytes); }

// The demo fills it from the end downwards; the result is the same whole block, so one memset does.
void clrpage2(uint8_t* dest, uint8_t col) { std::memset(dest, col, kPageBytes); }

uint8_t dbgetpixel(int16_t x, int16_t y) { return page2[u16(u16(320 * y) + x)]; }

void dbputpixel(int16_t x, int16_t y, uint8_t color) { page2[u16(u16(320 * y) + x)] = color; }

void copypage(const uint8_t* scr, uint8_t* dest) { std::memmove(dest, scr, kPageBytes); }

void showpage(const uint8_t* src) {
  if (plat::frame_seen()) std::memcpy(plat::frame_memory(), src, kPageBytes);
  plat::frame_shown();
}

namespace {

// Both depth buffers set to the far value: 128 KiB of one 16-bit value every frame, four words
// to a store (a 64-bit pattern), which the compiler widens further where it can.
inline __attribute__((always_inline)) void fill_words(uint16_t* words) {
  constexpr uint64_t kPattern = uint64_t{kZFar} * 0x0001000100010001ull;
  static_assert(kZWords % 4 == 0);
  for (int i = 0; i < kZWords; i += 4) std::memcpy(words + i, &kPattern, sizeof kPattern);
}
inline __attribute__((always_inline)) void fill_far() {
  fill_words(zbuffer1);
  fill_words(zbuffer2);
}

void clearz_plain() { fill_far(); }

#if defined(__x86_64__)
// The same loops built for 256-bit stores.
__attribute__((target("avx2"))) void clearz_avx2() { fill_far(); }
#endif

}  // namespace

void clearz() {
#if defined(__x86_64__)
  static void (*const clear)() = __builtin_cpu_supports("avx2") != 0 ? clearz_avx2 : clearz_plain;
#else
  static void (*const clear)() = clearz_plain;
#endif
  clear();
}

}  // namespace demo
