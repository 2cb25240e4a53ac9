// Tests of the palette and picture file loaders: exact registers and pixels, what a short or long file
// leaves, and a file that cannot be opened.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo/dbuffer.h"
#include "demo/mcga.h"
#include "demo/render.h"
#include "support/fake_host.h"

using namespace demo;
using testing_support::DemoTest;

namespace {

// Fill value for the screen and page2 before a test. A byte that still holds it after a load
// counts as not written.
constexpr uint8_t kUntouched = 0xEE;

// The row term breaks a repetition: i * 13 alone comes round every 256 bytes and lines up again
// four rows down. With it, pattern(0) is 0 but pattern(1280) is 16640 + 4, which is 4 in eight
// bits, so a picture shifted by whole rows is noticed.
uint8_t pattern(int i) { return static_cast<uint8_t>(i * 13 + i / 320); }

std::vector<uint8_t> picture_bytes(int n) {
  std::vector<uint8_t> bytes(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) bytes[static_cast<std::size_t>(i)] = pattern(i);
  return bytes;
}

}  // namespace

class LoaderTest : public DemoTest {
 protected:
  // The fills come after setup(), so whatever it leaves on the screen, in page2 or in the palette
  // is replaced by known values.
  void SetUp() override {
    DemoTest::SetUp();
    setup();
    // The test's own name is part of the folder name, so tests running at the same time in
    // separate processes do not share files.
    dir = std::filesystem::path(::testing::TempDir()) /
          ("flamecube_loaders_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir);
    for (int i = 0; i < kVideoWindow; ++i) screen()[i] = kUntouched;
    for (int i = 0; i < kPage2Alloc; ++i) page2[i] = kUntouched;
    // 1, 2, 3 differs from the colours the palette tests expect after a load, so a register the
    // loader skipped would show.
    for (int i = 0; i < 256; ++i) setpal(static_cast<uint8_t>(i), 1, 2, 3);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    DemoTest::TearDown();
  }

  // The stream closes as the function returns, so the bytes are in the file before a loader opens
  // it. Binary mode keeps a byte of 10 from being expanded to two on Windows. An empty vector
  // gives an empty file.
  std::string write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = (dir / name).string();
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  uint8_t* screen() { return plat::pc().machine.video.memory(); }
  // Register i takes three bytes from 3 * i on, in the order red, green, blue; register 7 starts
  // at byte 21.
  std::array<uint8_t, 3> reg(int i) const {
    const auto& p = plat::pc().machine.video.palette();
    const auto at = static_cast<std::size_t>(3 * i);
    return {p[at], p[at + 1], p[at + 2]};
  }

  std::filesystem::path dir;
};

TEST_F(LoaderTest, PaletteFileLoadsEveryRegisterInIndexOrder) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 256; ++i) {
    // The modulus keeps red within six bits: register 65 expects 1. Green and blue stay 0, so a
    // load that slipped by one byte would put red values into them.
    bytes.push_back(static_cast<uint8_t>(i % 64));
    bytes.push_back(0);
    bytes.push_back(0);
  }
  bytes.push_back(9);  // after the 768 bytes: never read
  loadpal(write_file("red.pal", bytes).c_str());
  for (int i = 0; i < 256; ++i) {
    const std::array<uint8_t, 3> want = {static_cast<uint8_t>(i % 64), 0, 0};
    ASSERT_EQ(reg(i), want) << i;
  }
}

TEST_F(LoaderTest, PaletteBytesAbove63KeepTheirLowSixBits) {
  std::vector<uint8_t> bytes(768, 0);
  bytes[3 * 7] = 64;
  bytes[3 * 7 + 1] = 0xC5;
  bytes[3 * 7 + 2] = 255;
  loadpal(write_file("high.pal", bytes).c_str());
  // 64 is 0x40, whose low six bits are 0; 0xC5 leaves 5 and 255 leaves 63.
  const std::array<uint8_t, 3> want = {0, 5, 63};
  EXPECT_EQ(reg(7), want);
}

TEST_F(LoaderTest, ShortPaletteRepeatsTheLastValueReadOfEachComponent) {
  // Ten bytes: colours 0 to 2 whole, then only a red for colour 3.
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // The tenth byte is the red of colour 3. Its green and blue find no data and keep 8 and 9 from
  // colour 2, and the later colours repeat 10, 8, 9.
  loadpal(write_file("short.pal", bytes).c_str());
  EXPECT_EQ(reg(2), (std::array<uint8_t, 3>{7, 8, 9}));
  for (int i = 3; i < 256; ++i) ASSERT_EQ(reg(i), (std::array<uint8_t, 3>{10, 8, 9})) << i;

  // An empty file: nothing was ever read, and the components start at 0.
  loadpal(write_file("empty.pal", {}).c_str());
  // The load before left 10, 8, 9 here, so zeros prove that the registers are written again and
  // that nothing carries over from one call to the next.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(reg(i), (std::array<uint8_t, 3>{0, 0, 0})) << i;
}

TEST_F(LoaderTest, LoadrawFillsOnlyTheTopHundredRows) {
  // The file holds a whole picture of 64000 bytes, yet loadraw stops after 100 rows of 320, which
  // is 32000 bytes.
  loadraw(write_file("full.raw", picture_bytes(64000)).c_str());
  for (int i = 0; i < 32000; ++i) ASSERT_EQ(screen()[i], pattern(i)) << i;
  for (int i = 32000; i < kVideoWindow; ++i) ASSERT_EQ(screen()[i], kUntouched) << i;
}

TEST_F(LoaderTest, WholePictureLoadersShowAll200Rows) {
  const std::string path = write_file("long.raw", picture_bytes(64100));  // 100 bytes too many
  loadraw2(path.c_str());
  for (int i = 0; i < kScreenBytes; ++i) ASSERT_EQ(screen()[i], pattern(i)) << i;
  // The 100 surplus bytes must not spill into the video memory after the visible picture.
  for (int i = kScreenBytes; i < kVideoWindow; ++i) ASSERT_EQ(screen()[i], kUntouched) << i;

  // Wipes the picture loadraw2 drew; otherwise the last check would pass even if showpage copied
  // nothing.
  for (int i = 0; i < kVideoWindow; ++i) screen()[i] = 0;
  dbloadraw(path.c_str(), page2);
  for (int i = kScreenBytes; i < kPage2Alloc; ++i) ASSERT_EQ(page2[i], kUntouched) << "margin " << i;
  showpage(page2);
  for (int i = 0; i < kScreenBytes; ++i) ASSERT_EQ(screen()[i], pattern(i)) << i;
}

TEST_F(LoaderTest, ShortPictureFiles) {
  const std::string path = write_file("short.raw", picture_bytes(1000));
  loadraw(path.c_str());
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(screen()[i], pattern(i)) << i;
  // loadraw and dbloadraw leave the rest as it was when the file ends early, unlike loadraw2
  // below.
  for (int i = 1000; i < 32000; ++i) ASSERT_EQ(screen()[i], kUntouched) << i;

  dbloadraw(path.c_str(), page2);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(page2[i], pattern(i)) << i;
  for (int i = 1000; i < kPage2Alloc; ++i) ASSERT_EQ(page2[i], kUntouched) << i;

  // One byte at a time: the pixels after the end repeat the last byte read.
  loadraw2(path.c_str());
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(screen()[i], pattern(i)) << i;
  // The last byte is 999 * 13 + 3 = 12990, which is 190 in eight bits.
  for (int i = 1000; i < kScreenBytes; ++i) ASSERT_EQ(screen()[i], pattern(999)) << i;

  // The repeated value starts at 0 in a new call; the 190 left by the load before must not remain.
  loadraw2(write_file("empty.raw", {}).c_str());
  for (int i = 0; i < kScreenBytes; ++i) ASSERT_EQ(screen()[i], 0) << i;
}

TEST_F(LoaderTest, MissingFileChangesNothingAndSaysSoOnce) {
  const std::string missing = (dir / "nowhere.raw").string();
  // dbloadraw also needs a target page, so a lambda without captures supplies page2 and converts
  // to the same pointer type as the others.
  const std::vector<void (*)(const char*)> loaders = {&loadpal, &loadraw, &loadraw2,
                                                      [](const char* n) { dbloadraw(n, page2); }};
  const std::vector<uint8_t> screen_before(screen(), screen() + kVideoWindow);
  const std::vector<uint8_t> page_before(page2, page2 + kPage2Alloc);
  const auto palette_before = plat::pc().machine.video.palette();
  for (auto* load : loaders) {
    ::testing::internal::CaptureStderr();
    load(missing.c_str());
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Comparing the whole captured text, loader by loader, proves one message and no further
    // output.
    EXPECT_EQ(err, "flamecube: cannot open " + missing + ": No such file or directory\n");
  }
  EXPECT_EQ(std::vector<uint8_t>(screen(), screen() + kVideoWindow), screen_before);
  EXPECT_EQ(std::vector<uint8_t>(page2, page2 + kPage2Alloc), page_before);
  EXPECT_EQ(plat::pc().machine.video.palette(), palette_before);
}
