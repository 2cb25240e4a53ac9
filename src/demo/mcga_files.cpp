// mcga: the palette and picture file loaders, raw bytes without a header.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "../platform/platform.h"
#include "dbuffer.h"
#include "mcga.h"

namespace demo {

namespace {

constexpr int kColors = 256;
constexpr int kHalfScreen = kScreenBytes / 2;  // loadraw fills rows 0 to 99 only

// Opens for binary reading; a file that cannot be opened is reported once and changes nothing.
std::FILE* open_or_report(const char* namn) {
  std::FILE* f = std::fopen(namn, "rb");
  if (f == nullptr) std::fprintf(stderr, "flamecube: cannot open %s: %s\n", namn, std::strerror(errno));
  return f;
}

// One byte into `v`; at the end of the file `v` keeps the value of its last successful read.
void read_byte(std::FILE* f, uint8_t& v) {
  const int c = std::fgetc(f);
  if (c != EOF) v = static_cast<uint8_t>(c);
}

}  // namespace

void loadpal(const char* namn) {
  std::FILE* f = open_or_report(namn);
  if (f == nullptr) return;
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  for (int32_t lop = 0; lop < kColors; ++lop) {
    read_byte(f, red);
    read_byte(f, green);
    read_byte(f, blue);
    setpal(static_cast<uint8_t>(lop), red, green, blue);
  }
  std::fclose(f);
}

void loadraw(const char* namn) {
  std::FILE* f = open_or_report(namn);
  if (f == nullptr) return;
  // A short file fills what it holds and leaves the rest of the screen as it was.
  static_cast<void>(std::fread(plat::frame_memory(), 1, kHalfScreen, f));
  std::fclose(f);
}

void loadraw2(const char* namn) {
  std::FILE* f = open_or_report(namn);
  if (f == nullptr) return;
  uint8_t col = 0;
  for (int16_t loop1 = 0; loop1 < kScreenHeight; ++loop1) {
    for (int16_t loop2 = 0; loop2 < kScreenWidth; ++loop2) {
      read_byte(f, col);
      putpixel(loop2, loop1, col);
    }
  }
  std::fclose(f);
}

void dbloadraw(const char* namn, uint8_t* ptr) {
  std::FILE* f = open_or_report(namn);
  if (f == nullptr) return;
  static_cast<void>(std::fread(ptr, 1, kPageBytes, f));
  std::fclose(f);
}

}  // namespace demo
