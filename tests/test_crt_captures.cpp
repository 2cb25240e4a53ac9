// Tests of the captures with the CRT look: only --crt on gives it, the frames' size and their light
// (the lines' profile in a lit area, the picture's mean brightness), the video, and what is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/files.h"
#include "support/png_files.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ChildRequest;
using testing_support::ChildResult;
using testing_support::run_child;

// 61 frames of the picture scene (Escape ends it there), then the credits' wait ended at once.
const std::vector<std::string> kShortRun = {"--headless", "--seed",       "1",          "--scene",        "picture",
                                            "--scancode", "picture:60:1", "--scancode", "picture:61:129", "--scancode",
                                            "wait:1:1"};
constexpr const char* kLitFrame = "picture-0060.png";  // the logo, the ring and the star

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

ChildResult run_in(const std::string& dir, const std::vector<std::string>& args,
                   const std::vector<std::pair<std::string, std::optional<std::string>>>& env = {}) {
  ChildRequest request;
  request.args = args;
  request.cwd = dir;
  request.env = env;
  return run_child(request);
}

// A pixel's luminance in light (the look's gamma of 2.2, Rec. 709's weights).
double luminance(const std::vector<uint8_t>& rgb, std::size_t pixel) {
  const auto light = [](uint8_t c) { return std::pow(c / 255.0, 2.2); };
  return 0.2126 * light(rgb[3 * pixel]) + 0.7152 * light(rgb[3 * pixel + 1]) + 0.0722 * light(rgb[3 * pixel + 2]);
}

// The same frame flat and with the look: a lit frame of the picture scene.
class CrtFrames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = testing_support::fresh_folder("crt_frames");
    for (const std::string look : {"flat", "crt"}) {
      const fs::path out = fs::path(dir_) / look;
      fs::create_directories(out);
      const std::vector<std::string> crt =
          look == "crt" ? std::vector<std::string>{"--crt", "on"} : std::vector<std::string>{};
      const ChildResult r = run_in(dir_, with(with(kShortRun, {"--png-dir", out.string()}), crt));
      ASSERT_EQ(r.status, 0) << r.err;
    }
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  static std::vector<uint8_t> frame(const std::string& look, int& w, int& h) {
    return testing_support::read_rgb_png((fs::path(dir_) / look / kLitFrame).string(), w, h);
  }
  static std::string dir_;
};
std::string CrtFrames::dir_;

TEST_F(CrtFrames, ShowTheLinesAndKeepTheLightOfTheFlatFrame) {
  int w = 0;
  int h = 0;
  const std::vector<uint8_t> crt = frame("crt", w, h);
  ASSERT_EQ(w, 1600);
  ASSERT_EQ(h, 1200);
  int fw = 0;
  int fh = 0;
  const std::vector<uint8_t> flat = frame("flat", fw, fh);
  ASSERT_EQ(fw, 320);
  ASSERT_EQ(fh, 200);
  // The flat frame as the screen shows it: each pixel 5 across and 6 down.
  const auto flat_at = [&](int x, int y) { return luminance(flat, static_cast<std::size_t>(y / 6 * 320 + x / 5)); };
  double crt_total = 0;
  double flat_total = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      crt_total += luminance(crt, static_cast<std::size_t>(y) * w + x);
      flat_total += flat_at(x, y);
    }
  const double mean = crt_total / flat_total;
  EXPECT_GE(mean, 0.85);
  EXPECT_LE(mean, 1.15);
  // At 3 rows a line: in a lit area (the line and the lines either side lit), each line's middle row
  // against its two edge rows.
  double middle = 0;
  double edges = 0;
  int lit = 0;
  for (int line = 1; line < 399; ++line)
    for (int x = 0; x < w; ++x) {
      bool all_lit = true;
      for (int l = line - 1; l <= line + 1; ++l) all_lit = all_lit && flat_at(x, 3 * l + 1) > 0.05;
      if (!all_lit) continue;
      const auto at = [&](int y) { return luminance(crt, static_cast<std::size_t>(y) * w + x); };
      middle += at(3 * line + 1);
      edges += (at(3 * line) + at(3 * line + 2)) / 2;
      ++lit;
    }
  ASSERT_GT(lit, 5000) << "too little of the frame is lit";
  EXPECT_GE(middle / edges, 1.25);
}

TEST(CrtCaptures, OnlyTheCommandLinesOnGivesTheLook) {
  // A remembered "crt = on" and --crt auto leave the frames exact.
  const std::string dir = testing_support::fresh_folder("crt_remembered");
  const fs::path config = fs::path(dir) / "config" / "flamecube";
  fs::create_directories(config);
  std::ofstream(config / "settings.conf") << "crt = on\n";
  const std::vector<std::pair<std::string, std::optional<std::string>>> env = {
      {"XDG_CONFIG_HOME", (fs::path(dir) / "config").string()}};
  for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"--crt", "auto"}}) {
    const fs::path out = fs::path(dir) / "frames";
    fs::remove_all(out);
    fs::create_directories(out);
    const ChildResult r = run_in(dir, with(with(kShortRun, {"--png-dir", out.string()}), extra), env);
    ASSERT_EQ(r.status, 0) << r.err;
    int w = 0;
    int h = 0;
    EXPECT_FALSE(testing_support::read_rgb_png((out / kLitFrame).string(), w, h).empty());
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
  }
  fs::remove_all(dir);
}

TEST(CrtCaptures, TheVideoDrawsTheLookAtItsSizeAndOtherSizesAreRefused) {
  const std::string dir = testing_support::fresh_folder("crt_video");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {{"--video", "a.mp4", "--crt", "on"}, 0, "at 1600x1200"},
      {{"--video", "b.mp4", "--crt", "on", "--video-size", "1066x800"}, 0, "at 1066x800"},
      {{"--video", "c.mp4", "--crt", "on", "--video-size", "1280x960"}, 2, "whole multiple of 400"},
      {{"--video", "d.mp4", "--crt", "on", "--video-size", "1600x800"}, 2, "4:3"},
      {{"--video", "e.mkv", "--crt", "on"}, 2, "keeps the exact pixels"},
      {{"--gif", "f.gif", "--crt", "on"}, 2, "keeps the exact pixels"},
      {{"--png-dir", "frames", "--crt", "on", "--png-scale", "2"}, 2, "--png-scale is not for --crt on"},
  };
  fs::create_directories(fs::path(dir) / "frames");
  for (const Case& c : cases) {
    const ChildResult r = run_in(
        dir, with({"--headless", "--scene", "picture", "--scancode", "picture:0:1", "--scancode", "wait:1:1"}, c.args));
    EXPECT_EQ(r.status, c.status) << c.args[1] << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    if (c.status != 0 && c.args[0] != "--png-dir") {
      EXPECT_FALSE(fs::exists(fs::path(dir) / c.args[1])) << c.args[1];
    }
  }
  fs::remove_all(dir);
}

}  // namespace
