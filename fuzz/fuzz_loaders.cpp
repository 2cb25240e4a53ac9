// fuzz_loaders: palette and picture files of arbitrary bytes and length, read by all four loaders.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "demo/dbuffer.h"
#include "demo/mcga.h"
#include "demo/render.h"
#include "fuzz_support.h"

namespace {

constexpr char kTarget[] = "fuzz_loaders";
constexpr std::size_t kPaletteBytes = 768;
constexpr std::size_t kRawBytes = demo::kScreenBytes / 2;  // loadraw's one block
constexpr std::size_t kPicture = demo::kScreenBytes;
constexpr std::size_t kWindow = demo::kVideoWindow;

uint8_t* screen() { return plat::frame_memory(); }
const std::array<uint8_t, kPaletteBytes>& palette() { return plat::pc().machine.video.palette(); }

// The lengths the loaders treat differently, one branch each, so that the fuzzer keeps an input
// of every kind; the name goes into the failure reports.
const char* length_kind(std::size_t size) {
  if (size == 0) return "empty";
  if (size < 3) return "shorter than one colour";
  if (size < kPaletteBytes) return "shorter than a palette";
  if (size < kRawBytes) return "shorter than loadraw's block";
  if (size < kPicture) return "shorter than a picture";
  if (size == kPicture) return "exactly a picture";
  return "longer than a picture";
}

const char* kind = "";

[[noreturn]] void wrong(const char* loader, std::size_t size, std::size_t at) {
  fuzzing::fail(kTarget, std::string(loader) + " of " + std::to_string(size) + " bytes (" + kind + "): wrong byte " +
                             std::to_string(at));
}

// Known contents before every loader, so that what a loader leaves alone can be checked.
FUZZ_UNTRACED void scribble_screen(uint8_t salt) {
  for (std::size_t i = 0; i < kWindow; ++i) screen()[i] = static_cast<uint8_t>((i * 31) ^ salt);
}

FUZZ_UNTRACED void scribble_palette(uint8_t salt) {
  for (int i = 0; i < 256; ++i) {
    demo::setpal(static_cast<uint8_t>(i), static_cast<uint8_t>(i ^ salt), static_cast<uint8_t>(i + salt),
                 static_cast<uint8_t>(i * 3));
  }
}

// Copies taken before a loader runs; kept from input to input, so the sanitizer's quarantine
// does not fill with fresh 64 KiB blocks.
struct Before {
  std::vector<uint8_t> screen;
  std::vector<uint8_t> page;
  void take_screen() { screen.assign(::screen(), ::screen() + kWindow); }
  void take_page(const uint8_t* p) { page.assign(p, p + kPicture); }
};

Before before;

bool screen_unchanged() { return std::memcmp(before.screen.data(), screen(), kWindow) == 0; }

FUZZ_UNTRACED void check_loadpal(const char* name, const uint8_t* data, std::size_t size) {
  before.take_screen();
  demo::loadpal(name);
  // Byte j of the file is component j mod 3 of colour j / 3; past the end each component keeps
  // its last byte read. A component never read has no defined value.
  for (std::size_t j = 0; j < kPaletteBytes; ++j) {
    std::size_t src = j;
    if (src >= size) {
      if (size <= j % 3) continue;
      src = size - 1 - ((size - 1 - j % 3) % 3);
    }
    if (palette()[j] != (data[src] & 0x3F)) wrong("loadpal", size, j);
  }
  fuzzing::check(screen_unchanged(), kTarget, "loadpal changed the screen");
}

// A block loader: the file's first bytes up to `block`, the rest of `dest` as it was.
FUZZ_UNTRACED void check_block(const char* loader, const uint8_t* dest, const std::vector<uint8_t>& was,
                               const uint8_t* data, std::size_t size, std::size_t block) {
  const std::size_t n = std::min(size, block);
  for (std::size_t j = 0; j < was.size(); ++j) {
    const uint8_t want = j < n ? data[j] : was[j];
    if (dest[j] != want) wrong(loader, size, j);
  }
}

// Pixel by pixel: past the end every pixel repeats the last byte read; the window beyond the
// screen stays as it was.
FUZZ_UNTRACED void check_loadraw2(const uint8_t* data, std::size_t size) {
  for (std::size_t j = 0; j < kWindow; ++j) {
    const uint8_t want = j >= kPicture ? before.screen[j] : data[std::min(j, size - 1)];
    if (screen()[j] != want) wrong("loadraw2", size, j);
  }
}

void check_pictures(const char* name, const uint8_t* data, std::size_t size, uint8_t* page) {
  const auto palette_was = palette();

  scribble_screen(data[0]);
  before.take_screen();
  demo::loadraw(name);
  check_block("loadraw", screen(), before.screen, data, size, kRawBytes);

  scribble_screen(static_cast<uint8_t>(~data[0]));
  before.take_screen();
  demo::loadraw2(name);
  check_loadraw2(data, size);

  before.take_screen();
  before.take_page(page);
  demo::dbloadraw(name, page);
  check_block("dbloadraw", page, before.page, data, size, kPicture);
  fuzzing::check(screen_unchanged(), kTarget, "dbloadraw changed the screen");

  fuzzing::check(palette() == palette_was, kTarget, "a picture loader changed the palette");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static fuzzing::InputFile file;
  // A page of exactly one picture, in a block of its own, so that any byte beyond is caught.
  static std::unique_ptr<uint8_t[]> page;
  if (!page) {
    fuzzing::attach_machine();
    demo::setup();
    page = std::make_unique<uint8_t[]>(kPicture);
  }
  kind = length_kind(size);
  file.write(data, size);

  scribble_palette(size > 0 ? data[0] : 0);
  check_loadpal(file.name(), data, size);

  // With no byte at all what loadraw2 draws is undefined; the block loaders must change nothing.
  if (size == 0) {
    before.take_screen();
    before.take_page(page.get());
    demo::loadraw(file.name());
    demo::dbloadraw(file.name(), page.get());
    fuzzing::check(screen_unchanged(), kTarget, "loadraw of nothing changed the screen");
    fuzzing::check(std::memcmp(before.page.data(), page.get(), kPicture) == 0, kTarget,
                   "dbloadraw of nothing changed the page");
    demo::loadraw2(file.name());
    return 0;
  }
  check_pictures(file.name(), data, size, page.get());
  return 0;
}
