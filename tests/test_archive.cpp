// test_archive: the lossless MKV decoded whole: every frame as the demo drew it, the audio as --wav wrote it.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/common/rgb.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/media.h"
#include "support/png_files.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ChildRequest;
using testing_support::ChildResult;
using testing_support::decode;
using testing_support::Decoded;
using testing_support::read_wav;

constexpr char kCreditsReference[] = FLAMECUBE_SOURCE_DIR "/tests/data/credits-text.png";
constexpr int kWidth = 640;
constexpr int kHeight = 400;

// A frame the demo drew, from --png-dir: its indices and its colour registers (6 bits each).
struct DrawnFrame {
  std::vector<uint8_t> indices;
  std::vector<uint8_t> dac;
  bool read = false;
};

// libpng leaves by longjmp on error: nothing with a destructor lives in here.
bool read_indexed(FILE* f, uint8_t* indices, png_colorp palette, int& colours) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  png_colorp plte = nullptr;
  bool ok = png_get_image_width(png, info) == plat::kGraphicsWidth &&
            png_get_image_height(png, info) == plat::kGraphicsHeight &&
            png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8 &&
            png_get_PLTE(png, info, &plte, &colours) != 0;
  if (ok) {
    std::memcpy(palette, plte, sizeof(png_color) * static_cast<std::size_t>(colours));
    for (int y = 0; y < plat::kGraphicsHeight; ++y) png_read_row(png, indices + y * plat::kGraphicsWidth, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return ok;
}

DrawnFrame read_drawn(const fs::path& path) {
  DrawnFrame out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  out.indices.resize(static_cast<std::size_t>(plat::kGraphicsWidth) * plat::kGraphicsHeight);
  png_color palette[256] = {};
  int colours = 0;
  out.read = read_indexed(f, out.indices.data(), palette, colours) && colours == 256;
  std::fclose(f);
  // The PNG's 8-bit colours are the registers' 6 bits expanded, which the inverse undoes exactly.
  for (const png_color& c : palette)
    for (const uint8_t v : {c.red, c.green, c.blue}) out.dac.push_back(static_cast<uint8_t>((v * 63 + 127) / 255));
  return out;
}

// The frame log line the drawn frame would have, after "scene frame ".
std::string crcs(const DrawnFrame& d) {
  char line[32];
  std::snprintf(line, sizeof line, "%08x %08x", static_cast<unsigned>(crc32(0L, d.indices.data(), 64000)),
                static_cast<unsigned>(crc32(0L, d.dac.data(), 768)));
  return line;
}

// The --png-dir file of a frame log line "SCENE FRAME ...": SCENE-FRAME.png, the frame in four digits.
std::string png_name(const std::string& line) {
  const auto space = line.find(' ');
  char name[64];
  std::snprintf(name, sizeof name, "%s-%04lu.png", line.substr(0, space).c_str(),
                std::stoul(line.substr(space + 1, line.find(' ', space + 1) - space - 1)));
  return name;
}

// The drawn frame in the archive's 640 by 400 RGB: each pixel doubled both ways.
std::vector<uint8_t> doubled_rgb(const DrawnFrame& d) {
  std::vector<uint8_t> rgb(static_cast<std::size_t>(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t index = d.indices[static_cast<std::size_t>(y / 2) * plat::kGraphicsWidth + x / 2];
      for (int c = 0; c < 3; ++c)
        rgb[(static_cast<std::size_t>(y) * kWidth + x) * 3 + c] = plat::expand6(d.dac[index * 3u + c]);
    }
  return rgb;
}

enum class Cursor { off, on, neither };

// A text frame against the credits' screen with its cursor hidden: the same, or the same but for
// one cell's underline (its two bottom rows) in one colour, the blinking cursor.
Cursor credits_with_cursor(const std::vector<uint8_t>& rgb, const std::vector<uint8_t>& credits) {
  if (rgb.size() != credits.size()) return Cursor::neither;
  int cell = -1;  // the one text cell that differs, as row * 80 + column
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    if (std::memcmp(&rgb[i], &credits[i], 3) == 0) continue;
    const auto x = static_cast<int>(i / 3 % kWidth);
    const auto y = static_cast<int>(i / 3 / kWidth);
    const int here = y / 16 * 80 + x / 8;
    if (y % 16 < 14 || (cell >= 0 && cell != here)) return Cursor::neither;
    cell = here;
  }
  if (cell < 0) return Cursor::off;
  const int left = cell % 80 * 8;
  const int top = cell / 80 * 16 + 14;
  for (int y = top; y < top + 2; ++y)
    for (int x = left; x < left + 8; ++x)
      if (std::memcmp(&rgb[(static_cast<std::size_t>(y) * kWidth + x) * 3],
                      &rgb[(static_cast<std::size_t>(top) * kWidth + left) * 3], 3) != 0)
        return Cursor::neither;
  return Cursor::on;
}

// What the archive's pictures were against the frames drawn and the credits.
struct FrameCheck {
  int64_t drawn = 0;                      // graphics frames equal to the frame drawn
  int64_t cursor_off = 0, cursor_on = 0;  // text frames: the credits with the cursor off or on
  std::vector<std::string> failures;      // the first few
  void fail(const std::string& what) {
    if (failures.size() < 5) failures.push_back(what);
  }
};

// One seeded run archived, with its frame log, frames and WAV beside the archive.
// Costs one whole export, so everything is checked in one test.
TEST(Archive, DecodesToEveryFrameTheDemoDrewAndToTheWavsAudio) {
  const fs::path dir = testing_support::fresh_folder("archive");
  fs::create_directory(dir / "frames");
  ChildRequest run;
  run.cwd = dir.string();
  run.args = {"--headless", "--seed",  "1234",        "--scancode",   "wait:1:1",  "--video", "run.mkv",
              "--wav",      "run.wav", "--frame-log", "run.framelog", "--png-dir", "frames"};
  const ChildResult archived = testing_support::run_child(run);
  ASSERT_TRUE(archived.exited && archived.status == 0) << archived.err;
  EXPECT_NE(archived.err.find("wrote run.mkv"), std::string::npos) << archived.err;
  const std::vector<std::string> log = testing_support::read_lines((dir / "run.framelog").string());
  ASSERT_EQ(log.size(), 2655u);
  int credits_width = 0;
  int credits_height = 0;
  const std::vector<uint8_t> credits = testing_support::read_rgb_png(kCreditsReference, credits_width, credits_height);
  ASSERT_FALSE(credits.empty());

  FrameCheck check;
  const Decoded d = decode(dir / "run.mkv", [&](int64_t n, const std::vector<uint8_t>& rgb) {
    const auto i = static_cast<std::size_t>(n);
    const std::string at = "frame " + std::to_string(n);
    if (i >= log.size()) {  // after the last frame drawn: the credits on the text screen
      switch (credits_with_cursor(rgb, credits)) {
        case Cursor::off:
          ++check.cursor_off;
          break;
        case Cursor::on:
          ++check.cursor_on;
          break;
        case Cursor::neither:
          check.fail(at + " is not the credits' screen");
      }
      return;
    }
    // Frame n is the n-th frame drawn: the log's line n and --png-dir's SCENE-FRAME.png.
    const std::string png = png_name(log[i]);
    const DrawnFrame drawn = read_drawn(dir / "frames" / png);
    if (!drawn.read || log[i].substr(log[i].size() - 17) != crcs(drawn)) {
      check.fail(at + ": " + png + " is not '" + log[i] + "'");
    } else if (rgb != doubled_rgb(drawn)) {
      check.fail(at + " differs from " + png);
    } else {
      ++check.drawn;
    }
  });
  const std::vector<int16_t> wav = read_wav(dir / "run.wav");
  fs::remove_all(dir);

  // FFV1 and FLAC in Matroska, every frame standing alone, the pixels 5 wide to 6 tall.
  ASSERT_TRUE(d.opened);
  EXPECT_EQ(d.video_codec, AV_CODEC_ID_FFV1);
  EXPECT_EQ(d.width, kWidth);
  EXPECT_EQ(d.height, kHeight);
  EXPECT_EQ(d.pixel_format, AV_PIX_FMT_BGR0);
  EXPECT_EQ(d.aspect.num * 6, d.aspect.den * 5);
  EXPECT_EQ(d.video_packets, d.keyframes);
  EXPECT_EQ(d.audio_codec, AV_CODEC_ID_FLAC);
  EXPECT_EQ(d.sample_rate, 44100);
  EXPECT_EQ(d.channels, 2);
  EXPECT_EQ(d.sample_format, AV_SAMPLE_FMT_S16);

  // Every picture: the frames drawn, in order, then the credits with the cursor blinking.
  for (const std::string& f : check.failures) ADD_FAILURE() << f;
  EXPECT_EQ(check.drawn, static_cast<int64_t>(log.size()));
  EXPECT_GT(check.cursor_off, 0);
  EXPECT_GT(check.cursor_on, 0);
  EXPECT_EQ(check.drawn + check.cursor_off + check.cursor_on, d.frames);
  EXPECT_EQ(d.frames, d.video_packets);

  // The sound, sample for sample.
  ASSERT_FALSE(wav.empty());
  ASSERT_EQ(d.samples.size(), wav.size());
  for (std::size_t i = 0; i < wav.size(); ++i) ASSERT_EQ(d.samples[i], wav[i]) << "first difference at sample " << i;
}

}  // namespace
