// Tests of the command line: accepted forms, rejected ones and the lines that name them.
#include <gtest/gtest.h>

#include <vector>

#include "app/options.h"

namespace {

std::string parse(std::vector<const char*> args, app::Options& o) {
  args.insert(args.begin(), "flamecube");
  return app::parse_options(static_cast<int>(args.size()), args.data(), o);
}

}  // namespace

TEST(Options, AcceptsTheDocumentedForms) {
  app::Options o;
  ASSERT_EQ(
      parse({"--headless", "--fps",      "50",          "--seed=77",  "--scene",        "object",       "--frame-log",
             "f.log",      "--scancode", "object:12:1", "--scancode", "wait:3:129",     "--video-size", "3840x2400",
             "--opl-core", "woody",      "--waveforms", "off",        "--video-chroma", "444"},
            o),
      "");
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.fps, 50);
  EXPECT_TRUE(o.seeded);
  EXPECT_EQ(o.seed, 77);
  EXPECT_EQ(o.scene, "object");
  EXPECT_EQ(o.frame_log, "f.log");
  ASSERT_EQ(o.scancodes.size(), 2u);
  EXPECT_EQ(o.scancodes[0].stage, "object");
  EXPECT_EQ(o.scancodes[0].at, 12u);
  EXPECT_EQ(o.scancodes[1].code, 129);
  EXPECT_EQ(o.video_width, 3840);  // the largest size
  EXPECT_EQ(o.video_height, 2400);
  EXPECT_TRUE(o.video_size_given);
  EXPECT_EQ(o.video_chroma, "444");
  EXPECT_EQ(o.opl_core, "woody");
  EXPECT_FALSE(o.waveforms);
}

TEST(Options, RejectsWithOneLineNamingTheProblem) {
  struct Case {
    std::vector<const char*> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown option: --bogus"},
      {{"--fps"}, "option --fps needs a value"},
      {{"--fps", "fast"}, "bad value for --fps: fast"},
      {{"--fps", "-1"}, "bad value for --fps: -1"},
      {{"--seed", "65536"}, "bad value for --seed: 65536"},
      {{"--scene", "credits"}, "bad value for --scene: credits"},
      {{"--scancode", "object:x:1"}, "bad value for --scancode: object:x:1"},
      {{"--scancode", "menu:1:1"}, "bad value for --scancode: menu:1:1"},
      {{"--scancode", "object:1:256"}, "bad value for --scancode: object:1:256"},
      {{"--headless=yes"}, "option --headless takes no value"},
      {{"--video-size", "641x480"}, "bad value for --video-size: 641x480"},
      {{"--video-size", "3842x2400"}, "bad value for --video-size: 3842x2400"},
      {{"--video-size", "3840x2402"}, "bad value for --video-size: 3840x2402"},
      {{"--video-chroma", "422"}, "bad value for --video-chroma: 422"},
      {{"--opl-core", "fm"}, "bad value for --opl-core: fm"},
  };
  for (const Case& c : cases) {
    app::Options o;
    EXPECT_EQ(parse(c.args, o), c.message);
  }
}
