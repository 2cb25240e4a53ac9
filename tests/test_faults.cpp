// Fault injection on the real binary: failed allocations, no audio device, no display, a full disk, signals.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/files.h"

namespace {

using testing_support::read_file;

namespace fs = std::filesystem;
using testing_support::ChildRequest;
using testing_support::ChildResult;
using testing_support::folder_names;
using testing_support::fresh_folder;
using testing_support::run_child;
using testing_support::sanitizer_reports;
using testing_support::split_lines;

constexpr char kReference[] = FLAMECUBE_SOURCE_DIR "/tests/data/run_seed1234.framelog";

std::string describe(const ChildResult& r) {
  std::ostringstream s;
  s << (r.exited ? "exit status " + std::to_string(r.status) : "killed by signal " + std::to_string(r.signal))
    << "\nstdout: " << r.out.substr(0, 400) << "\nstderr: " << r.err.substr(0, 2000);
  return s.str();
}

// The seeded run whose frames are recorded; Escape on the wait's first tick ends it early.
std::vector<std::string> recorded_run(const std::string& log) {
  return {"--seed", "1234", "--scancode", "wait:1:1", "--frame-log", log};
}

// ---- The five allocations, each failing in turn ----

class AllocationFails : public ::testing::TestWithParam<int> {};

TEST_P(AllocationFails, EndsWithTheOutOfMemoryMessageAndStatusAndShowsNothing) {
  // In order: zbuffer1, zbuffer2, plasma (setup prints the message), page2, page3 (initdb is silent).
  const int n = GetParam();
  const std::string dir = fresh_folder("alloc" + std::to_string(n));
  const std::string log = dir + "/frames.log";
  ChildRequest request;
  request.args = {"--headless", "--seed", "1", "--frame-log", log};
  request.env = {{"FLAMECUBE_FAIL_ALLOC", std::to_string(n)}};
  const ChildResult r = run_child(request);
  ASSERT_TRUE(r.exited) << describe(r);
  EXPECT_EQ(r.status, 1) << describe(r);
  EXPECT_EQ(r.out, n <= 3 ? "sKAFFA mERA mINNE." : "");
  EXPECT_EQ(r.err, "");
  // The display never reached the graphics mode: not one frame was presented.
  EXPECT_EQ(read_file(log), "");
  for (const std::string& name : folder_names(dir)) EXPECT_EQ(name, "frames.log");
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(EachAllocation, AllocationFails, ::testing::Range(1, 6));

// ---- No audio device, no display ----

TEST(DeviceFaults, WithoutAnAudioDeviceTheRunGoesOnSilentlyInTheWindow) {
  const std::string dir = fresh_folder("noaudio");
  const std::string log = dir + "/frames.log";
  ChildRequest request;
  request.args = recorded_run(log);
  request.args.insert(request.args.end(), {"--fps", "0", "--scale", "1"});  // unpaced, a small window
  // SDL's dummy video: a window backend without a display (the offscreen driver's EGL set-up
  // leaks inside Mesa, which LeakSanitizer would report).
  request.env = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "nonexistent"}};
  const ChildResult r = run_child(request);
  ASSERT_TRUE(r.exited && r.status == 0) << describe(r);
  const std::vector<std::string> err = split_lines(r.err);
  ASSERT_EQ(err.size(), 1u) << r.err;
  EXPECT_EQ(err[0].rfind("flamecube: no audio device (", 0), 0u) << err[0];
  EXPECT_EQ(read_file(log), read_file(kReference));
  fs::remove_all(dir);
}

TEST(DeviceFaults, WithoutADisplayTheRunGoesOnHeadless) {
  const std::string dir = fresh_folder("nodisplay");
  const std::string log = dir + "/frames.log";
  ChildRequest request;
  request.args = recorded_run(log);
  request.env = {{"SDL_VIDEODRIVER", "nonexistent"}};
  request.cwd = dir;
  const ChildResult r = run_child(request);
  ASSERT_TRUE(r.exited && r.status == 0) << describe(r);
  const std::vector<std::string> err = split_lines(r.err);
  ASSERT_EQ(err.size(), 1u) << r.err;
  EXPECT_EQ(err[0].rfind("flamecube: no display (", 0), 0u) << err[0];
  EXPECT_NE(err[0].find("running headless"), std::string::npos) << err[0];
  EXPECT_EQ(read_file(log), read_file(kReference));
  EXPECT_EQ(folder_names(dir), std::vector<std::string>{"frames.log"});  // a frame log asked for: no video instead
  fs::remove_all(dir);
}

// ---- A full disk while an output is written ----

struct FullDisk {
  const char* option;
  const char* file;
  long long limit;  // bytes the file system lets the process write into one file
};

class OutputBecomesUnwritable : public ::testing::TestWithParam<FullDisk> {};

TEST_P(OutputBecomesUnwritable, FailsClearlyAndLeavesNoFile) {
  const FullDisk& c = GetParam();
  const std::string dir = fresh_folder(std::string("full") + c.file);
  const std::string path = dir + "/" + c.file;
  ChildRequest request;
  request.args = {"--headless", "--seed", "1", "--scancode", "wait:1:1", c.option, path};
  if (std::string(c.option) == "--video") request.args.insert(request.args.end(), {"--video-size", "160x120"});
  request.file_size_limit = c.limit;
  const ChildResult r = run_child(request);
  ASSERT_TRUE(r.exited) << describe(r);
  EXPECT_EQ(r.status, 1) << describe(r);
  EXPECT_EQ(sanitizer_reports(r.err), "");
  const std::vector<std::string> err = split_lines(r.err);
  ASSERT_EQ(err.size(), 1u) << r.err;
  EXPECT_EQ(err[0].rfind("flamecube: cannot write " + path, 0), 0u) << err[0];
  EXPECT_NE(err[0].find("File too large"), std::string::npos) << err[0];
  EXPECT_EQ(folder_names(dir), std::vector<std::string>{});  // neither the file nor its .part
  fs::remove_all(dir);
}

// Each limit falls well inside what the run writes to that file.
INSTANTIATE_TEST_SUITE_P(
    EachOutput, OutputBecomesUnwritable,
    ::testing::Values(FullDisk{"--wav", "run.wav", 1 << 20}, FullDisk{"--frame-log", "run.log", 16 << 10},
                      FullDisk{"--video", "run.mp4", 256 << 10}, FullDisk{"--opl-log", "run.opl", 4 << 10},
                      FullDisk{"--dro", "run.dro", 1 << 10}, FullDisk{"--vgm", "run.vgm", 2 << 10}),
    [](const auto& info) {
      std::string name = info.param.option + 2;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

// ---- SIGINT and SIGTERM at random moments of a headless run with every output ----

std::vector<std::string> run_with_outputs(const std::string& dir) {
  return {"--headless",     "--seed",         "1",
          "--scancode",     "wait:1:1",       "--wav",
          dir + "/run.wav", "--frame-log",    dir + "/run.log",
          "--opl-log",      dir + "/run.opl", "--dro",
          dir + "/run.dro", "--vgm",          dir + "/run.vgm",
          "--video",        dir + "/run.mp4", "--video-size",
          "160x120"};
}

void clear_folder(const std::string& dir) {
  for (const std::string& name : folder_names(dir)) fs::remove_all(fs::path(dir) / name);
}

// 20 moments, as fractions of a whole run, from one fixed seed: the even ones get SIGINT, the odd SIGTERM.
// They end at 0.8: the run's last part completes its files (the video's encoder catching up with the
// release tail), where a stop, by design, no longer changes what is written.
std::vector<double> stop_moments() {
  std::mt19937 rng(20240817);
  std::uniform_real_distribution<double> fraction(0.05, 0.8);
  std::vector<double> moments(20);
  for (double& m : moments) m = fraction(rng);
  return moments;
}

class StopSignal : public ::testing::TestWithParam<int> {};

TEST_P(StopSignal, EndsTheRunCleanlyAtAnyMomentAndLeavesNoFile) {
  const int sig = GetParam();
  const int expected = sig == SIGINT ? 130 : 143;
  const std::string dir = fresh_folder(sig == SIGINT ? "sigint" : "sigterm");
  ChildRequest request;
  request.args = run_with_outputs(dir);

  // An undisturbed run first: it completes every file, and its length scales the moments. The
  // length moves with the machine's load; a moment that misses the run is tried once more on a
  // freshly timed run.
  const auto timed_run = [&] {
    const auto start = std::chrono::steady_clock::now();
    const ChildResult whole = run_child(request);
    EXPECT_TRUE(whole.exited && whole.status == 0) << describe(whole);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  double seconds = timed_run();
  ASSERT_EQ(folder_names(dir),
            (std::vector<std::string>{"run.dro", "run.log", "run.mp4", "run.opl", "run.vgm", "run.wav"}));

  const std::vector<double> moments = stop_moments();
  int delivered = 0;
  for (std::size_t i = sig == SIGINT ? 0 : 1; i < moments.size(); i += 2) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (attempt > 0) seconds = timed_run();
      clear_folder(dir);
      const auto at = std::chrono::duration<double>(moments[i] * seconds);
      testing_support::Child child(request);
      ASSERT_TRUE(child.started());
      std::this_thread::sleep_for(at);
      if (child.finished()) {
        std::printf("moment %zu (%.3f s): the run had already ended\n", i, at.count());
        continue;
      }
      child.kill(sig);
      const ChildResult r = child.wait();
      if (r.exited && r.status == 0) {
        std::printf("moment %zu (%.3f s): the run ended before the signal arrived\n", i, at.count());
        continue;
      }
      ++delivered;
      ASSERT_TRUE(r.exited) << "moment " << i << " at " << at.count() << " s: " << describe(r);
      EXPECT_EQ(r.status, expected) << "moment " << i << " at " << at.count() << " s: " << describe(r);
      EXPECT_EQ(sanitizer_reports(r.err), "") << "moment " << i;
      EXPECT_EQ(folder_names(dir), std::vector<std::string>{}) << "moment " << i << " at " << at.count() << " s";
      break;
    }
  }
  EXPECT_GE(delivered, 8) << "too few moments fell inside the run";
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM"); });

}  // namespace
