// Checks a whole headless run with a fixed seed against its recorded frame log, frame by frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"

namespace {

constexpr char kReference[] = FLAMECUBE_SOURCE_DIR "/tests/data/run_seed1234.framelog";
constexpr std::size_t kFrames = 2655;  // 315 picture frames and 2340 object frames

// The run's arguments; the key on the wait's first tick ends it without depending on the music.
std::string run_arguments(const std::string& log) {
  return "--headless --seed 1234 --scancode wait:1:1 --frame-log '" + log + "'";
}

using testing_support::read_lines;

}  // namespace

TEST(WholeRun, SeededRunRepeatsTheRecordedFrameLog) {
  const std::string log = (std::filesystem::path(::testing::TempDir()) /
                           ("flamecube_run_seed1234_" + std::to_string(getpid()) + ".framelog"))
                              .string();
  const std::string command = std::string("'") + FLAMECUBE_BINARY + "' " + run_arguments(log) + " >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::vector<std::string> got = read_lines(log);
  std::filesystem::remove(log);
  ASSERT_EQ(got.size(), kFrames);

  ASSERT_TRUE(std::filesystem::exists(kReference))
      << "no recorded log; record it with: build/flamecube " << run_arguments(kReference);
  const std::vector<std::string> want = read_lines(kReference);
  ASSERT_EQ(want.size(), kFrames);
  for (std::size_t i = 0; i < kFrames; ++i) ASSERT_EQ(got[i], want[i]) << "first difference at line " << i + 1;
}
