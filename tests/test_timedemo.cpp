// --timedemo on the real binary: the frames of the scenes asked for, the music's speed, and no files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/files.h"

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
  testing_support::ChildRequest request;
  request.args = {"--timedemo", "--seed", "1", "--scene", c.scene, "--opl-core", c.core};
  request.env = {{"SDL_VIDEODRIVER", "dummy"}};  // a window could open, and still none is used
  request.cwd = dir;
  const testing_support::ChildResult r = testing_support::run_child(request);
  ASSERT_TRUE(r.exited && r.status == 0) << r.status << "\n" << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = testing_support::split_lines(r.out);
  ASSERT_GE(lines.size(), 2u) << r.out;
  const std::string& frames = lines[lines.size() - 2];
  const std::string& music = lines.back();
  // "timedemo: N frames in S s: F frames per second"
  unsigned long long count = 0;
  double seconds = -1, fps = -1;
  int end = 0;
  ASSERT_EQ(std::sscanf(frames.c_str(), "timedemo: %llu frames in %lf s: %lf frames per second%n", &count, &seconds,
                        &fps, &end),
            3)
      << frames;
  EXPECT_EQ(static_cast<std::size_t>(end), frames.size()) << frames;
  EXPECT_EQ(count, static_cast<unsigned long long>(c.frames));
  EXPECT_GT(seconds, 0.0);
  // The rate is of the unrounded time; the seconds are shown to the millisecond.
  EXPECT_GE(fps, static_cast<double>(count) / (seconds + 0.0005) - 0.05);
  if (seconds > 0.0005) {
    EXPECT_LE(fps, static_cast<double>(count) / (seconds - 0.0005) + 0.05);
  }
  // "timedemo: music (CORE): A s of audio in C s of CPU: R s of audio per second"
  char core[16] = {};
  double audio = -1, cpu = -1, rate = -1;
  end = 0;
  ASSERT_EQ(std::sscanf(music.c_str(),
                        "timedemo: music (%15[a-z]): %lf s of audio in %lf s of CPU: %lf s of audio per second%n", core,
                        &audio, &cpu, &rate, &end),
            4)
      << music;
  EXPECT_EQ(static_cast<std::size_t>(end), music.size()) << music;
  EXPECT_STREQ(core, c.core);
  // The run's music from the installation to the release, and the longest tail after it.
  EXPECT_GT(audio, c.frames > 315 ? 60.0 : 2.0);
  EXPECT_GE(cpu, 0.0);
  EXPECT_EQ(testing_support::folder_names(dir), std::vector<std::string>{});
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Scenes, Timedemo,
                         ::testing::Values(Case{"all", "nuked", 2655}, Case{"object", "woody", 2340},
                                           Case{"picture", "ken", 315}),
                         [](const auto& info) { return std::string(info.param.scene); });

}  // namespace
