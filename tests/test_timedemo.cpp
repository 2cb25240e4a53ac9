// --timedemo on the real binary: the frames of the scenes asked for, the music's speed, and no files.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace {

struct Case {
  const char* scene;
  const char* core;
  int frames;  // 315 picture frames, 2340 object frames
};

class Timedemo : public ::testing::TestWithParam<Case> {};

TEST_P(Timedemo, PrintsTheFramesAndTheMusicsSpeedAndWritesNothing) {
  const Case& c = GetParam();
  const std::string dir = testing_support::fresh_folder(std::string("timedemo_") + c.scene + c.core);
  testing_support::ChildSpec spec;
  spec.args = {"--timedemo", "--seed", "1", "--scene", c.scene, "--opl-core", c.core};
  spec.env = {{"SDL_VIDEODRIVER", "offscreen"}};  // a display there, and still none is used
  spec.cwd = dir;
  const testing_support::ChildResult r = testing_support::run_child(spec);
  ASSERT_TRUE(r.exited && r.status == 0) << r.status << "\n" << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = testing_support::split_lines(r.out);
  ASSERT_GE(lines.size(), 2u) << r.out;
  const std::string& frames = lines[lines.size() - 2];
  const std::string& music = lines.back();
  std::smatch m;
  ASSERT_TRUE(std::regex_match(frames, m, std::regex(R"(timedemo: (\d+) frames in (\d+\.\d{3}) s: (\d+\.\d) frames per second)")))
      << frames;
  EXPECT_EQ(std::stoi(m[1]), c.frames);
  EXPECT_GT(std::stod(m[3]), 0.0);
  ASSERT_TRUE(std::regex_match(
      music, m, std::regex(R"(timedemo: music \((\w+)\): (\d+\.\d) s of audio in (\d+\.\d{3}) s of CPU: (\d+\.\d) s of audio per second)")))
      << music;
  EXPECT_EQ(m[1], c.core);
  // The run's music from the installation to the release, and the two seconds of its tail.
  EXPECT_GT(std::stod(m[2]), c.frames > 315 ? 60.0 : 2.0);
  EXPECT_EQ(testing_support::folder_names(dir), std::vector<std::string>{});
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Scenes, Timedemo,
                         ::testing::Values(Case{"all", "nuked", 2655}, Case{"object", "woody", 2340},
                                           Case{"picture", "ken", 315}),
                         [](const auto& info) { return std::string(info.param.scene); });

}  // namespace
