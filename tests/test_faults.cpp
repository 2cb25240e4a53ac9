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

// Without a display the run goes on headless: into the outputs asked for, or, with none, into a
// video beside an earlier one, which is kept.
TEST(DeviceFaults, WithoutADisplay) {
  const struct {
    const char* name;
    std::vector<std::string> args;  // "LOG" the frame log's path
    const char* earlier;            // a file there before the run, or ""
    const char* second_line;        // the line after "no display (...)", or "" for none
    std::vector<std::string> files;
  } cases[] = {
      {"frame log", {"--seed", "1234", "--scancode", "wait:1:1", "--frame-log", "LOG"}, "", "", {"frames.log"}},
      {"video instead",
       {"--scene", "none", "--video-size", "160x120"},
       "flamecube.mp4",
       "flamecube: rendering the run to flamecube-2.mp4 instead (flamecube.mp4 exists)",
       {"flamecube-2.mp4", "flamecube.mp4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = fresh_folder("nodisplay");
    const std::string log = dir + "/frames.log";
    if (*c.earlier != '\0') std::ofstream(dir + "/" + c.earlier) << "an earlier run";
    ChildRequest request;
    for (const std::string& a : c.args) request.args.push_back(a == "LOG" ? log : a);
    request.env = {{"SDL_VIDEODRIVER", "nonexistent"}};
    request.cwd = dir;
    const ChildResult r = run_child(request);
    ASSERT_TRUE(r.exited && r.status == 0) << describe(r);
    const std::vector<std::string> err = split_lines(r.err);
    ASSERT_GE(err.size(), 1u) << r.err;
    EXPECT_EQ(err[0].rfind("flamecube: no display (", 0), 0u) << err[0];
    EXPECT_NE(err[0].find("running headless"), std::string::npos) << err[0];
    if (*c.second_line == '\0') {
      EXPECT_EQ(err.size(), 1u) << r.err;
      EXPECT_EQ(read_file(log), read_file(kReference));
    } else {
      ASSERT_GE(err.size(), 2u) << r.err;
      EXPECT_EQ(err[1], c.second_line);
      EXPECT_EQ(read_file(dir + "/" + c.earlier), "an earlier run");
      EXPECT_GT(fs::file_size(dir + "/" + c.files[0]), 1000u);
    }
    EXPECT_EQ(folder_names(dir), c.files);  // a frame log asked for: no video instead
    fs::remove_all(dir);
  }
}

// ---- A full disk while an output is written ----

struct FullDisk {
  const char* option;
  const char* file;
  long long limit;  // bytes the file system lets the process write into one file
};

class OutputBecomesUnwritable : public ::testing::TestWithParam<FullDisk> {};

TEST_P(OutputBecomesUnwritable, FailsClearlyAndLeavesNoFile) {
  SKIP_FOR_WINDOWS("a file size limit (RLIMIT_FSIZE)");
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
  EXPECT_EQ(err[0].find(".part"), std::string::npos) << err[0];  // never a name the user did not give
  if (std::string(c.option) == "--png-dir") {
    // The folder is made; its first frame fails with the system's reason, and no frame is left.
    EXPECT_EQ(folder_names(dir), std::vector<std::string>{c.file});
    EXPECT_EQ(folder_names(path), std::vector<std::string>{});
  } else {
    EXPECT_EQ(folder_names(dir), std::vector<std::string>{});  // neither the file nor its .part
  }
  fs::remove_all(dir);
}

// Each limit falls well inside what the run writes to that file.
INSTANTIATE_TEST_SUITE_P(EachOutput, OutputBecomesUnwritable,
                         ::testing::Values(FullDisk{"--wav", "run.wav", 1 << 20},
                                           FullDisk{"--frame-log", "run.log", 16 << 10},
                                           FullDisk{"--video", "run.mp4", 256 << 10},
                                           FullDisk{"--opl-log", "run.opl", 4 << 10},
                                           FullDisk{"--dro", "run.dro", 1 << 10}, FullDisk{"--vgm", "run.vgm", 2 << 10},
                                           FullDisk{"--png-dir", "frames", 2 << 10}),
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

// Moments, as fractions of a whole run, from one fixed seed. They end at 0.8: the run's last part
// completes its files (the video's encoder catching up with the release tail), where a stop, by
// design, no longer changes what is written.
std::vector<double> seeded_moments(unsigned seed, std::size_t count) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> fraction(0.05, 0.8);
  std::vector<double> moments(count);
  for (double& m : moments) m = fraction(rng);
  return moments;
}

const std::vector<std::string> kEveryOutput = {"run.dro", "run.log", "run.mp4", "run.opl", "run.vgm", "run.wav"};

// The undisturbed run with every output, which completes every file: the tests that stop a run
// compare with it, and the size of its frame log measures their moments. EveryOutput.BaselineRun
// makes it once for them all (a ctest fixture); a test run alone makes it when it is missing.
std::string baseline_dir() { return (fs::path(::testing::TempDir()) / "flamecube_every_output_baseline").string(); }

void make_baseline() {
  const std::string dir = baseline_dir();
  fs::remove_all(dir);
  fs::create_directories(dir);
  ChildRequest request;
  request.args = run_with_outputs(dir);
  const ChildResult whole = run_child(request);
  EXPECT_TRUE(whole.exited && whole.status == 0) << describe(whole);
  EXPECT_EQ(folder_names(dir), kEveryOutput);
}

// The baseline's folder, made first if it is not complete.
std::string baseline() {
  std::error_code ec;
  if (!fs::is_directory(baseline_dir(), ec) || folder_names(baseline_dir()) != kEveryOutput) make_baseline();
  return baseline_dir();
}

std::uintmax_t baseline_log_bytes() {
  std::error_code ec;
  const std::uintmax_t bytes = fs::file_size(baseline() + "/run.log", ec);
  return ec ? 0 : bytes;
}

TEST(EveryOutput, BaselineRun) { make_baseline(); }

// Waits for a moment of the run measured by its own progress, not by the clock (which a loaded
// machine stretches): until its frame log, still under its temporary name, holds `bytes`. false
// when the run ended first.
bool reach(const std::string& dir, std::uintmax_t bytes, testing_support::Child& child) {
  while (!child.finished()) {
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
      std::error_code size_error;
      const bool log = it->path().filename().string().rfind(".run.log.", 0) == 0;
      if (log && fs::file_size(it->path(), size_error) >= bytes && !size_error) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// Ten moments for each stop signal: SIGINT the even ones of twenty, SIGTERM the odd ones, SIGHUP its own.
std::vector<double> stop_moments(int sig) {
  if (sig == SIGHUP) return seeded_moments(1991, 10);
  const std::vector<double> twenty = seeded_moments(20240817, 20);
  std::vector<double> mine;
  for (std::size_t i = sig == SIGINT ? 0 : 1; i < twenty.size(); i += 2) mine.push_back(twenty[i]);
  return mine;
}

class StopSignal : public ::testing::TestWithParam<int> {};

TEST_P(StopSignal, EndsTheRunCleanlyAtAnyMomentAndLeavesNoFile) {
  const int sig = GetParam();
  const int expected = 128 + sig;  // as a shell reports the signal: 129, 130, 143
  const std::string dir = fresh_folder("stop" + std::to_string(sig));
  ChildRequest request;
  request.args = run_with_outputs(dir);
  const std::uintmax_t log_bytes = baseline_log_bytes();

  const std::vector<double> moments = stop_moments(sig);
  int delivered = 0;
  for (std::size_t i = 0; i < moments.size(); ++i) {
    clear_folder(dir);
    testing_support::Child child(request);
    ASSERT_TRUE(child.started());
    if (!reach(dir, static_cast<std::uintmax_t>(moments[i] * static_cast<double>(log_bytes)), child)) {
      std::printf("moment %zu (%.2f): the run had already ended\n", i, moments[i]);
      continue;
    }
    child.kill(sig);
    const ChildResult r = child.wait();
    if (r.exited && r.status == 0) {
      std::printf("moment %zu (%.2f): the run ended before the signal arrived\n", i, moments[i]);
      continue;
    }
    ++delivered;
    const std::string when = "moment " + std::to_string(i) + " (" + std::to_string(moments[i]) + "): ";
    ASSERT_TRUE(r.exited) << when << describe(r);
    EXPECT_EQ(r.status, expected) << when << describe(r);
    EXPECT_EQ(sanitizer_reports(r.err), "") << when;
    EXPECT_EQ(folder_names(dir), std::vector<std::string>{}) << when;
  }
  EXPECT_GE(delivered, 8) << "too few moments fell inside the run";
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP), [](const auto& info) {
  return std::string(info.param == SIGINT ? "SIGINT" : info.param == SIGTERM ? "SIGTERM" : "SIGHUP");
});

// ---- A reader of standard output that goes away, and SIGPIPE itself, at seeded moments ----

// Standard output is a pipe whose reader closes it at the moment (the credits then cannot be
// written: status 1), or the process is sent SIGPIPE then (ignored: status 0). Either way every
// file is complete and the same as an undisturbed run's.
class BrokenPipe : public ::testing::TestWithParam<bool> {};

TEST_P(BrokenPipe, EveryFileIsCompletedAtAnyMoment) {
  const bool reader_leaves = GetParam();
  const std::string dir = fresh_folder(reader_leaves ? "reader_leaves" : "sigpipe");
  const std::string whole_dir = baseline();
  const std::uintmax_t log_bytes = baseline_log_bytes();
  ChildRequest request;
  const std::string run_dir = dir + "/run";
  fs::create_directories(run_dir);
  request.args = run_with_outputs(run_dir);
  request.output = ChildRequest::Output::pipe;

  for (const double moment : seeded_moments(reader_leaves ? 1992 : 20240819, 4)) {
    clear_folder(run_dir);
    testing_support::Child child(request);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(reach(run_dir, static_cast<std::uintmax_t>(moment * static_cast<double>(log_bytes)), child));
    if (reader_leaves) {
      child.close_output();
    } else {
      child.kill(SIGPIPE);
    }
    const ChildResult r = child.wait();
    const std::string when = "at " + std::to_string(moment) + ": " + describe(r);
    ASSERT_TRUE(r.exited) << when;
    EXPECT_EQ(r.status, reader_leaves ? 1 : 0) << when;
    // The video's summary line, and for the reader that left, standard output's error.
    const std::vector<std::string> err = split_lines(r.err);
    ASSERT_EQ(err.size(), reader_leaves ? 2u : 1u) << when;
    EXPECT_EQ(err[0].rfind("flamecube: wrote ", 0), 0u) << when;
    if (reader_leaves) {
      EXPECT_EQ(err[1], "flamecube: cannot write standard output: Broken pipe") << when;
    }
    ASSERT_EQ(folder_names(run_dir), kEveryOutput) << when;
    for (const char* name : {"run.dro", "run.log", "run.opl", "run.vgm", "run.wav"})
      EXPECT_EQ(read_file(run_dir + "/" + name), read_file(whole_dir + "/" + name)) << name << " " << when;
    EXPECT_EQ(fs::file_size(run_dir + "/run.mp4"), fs::file_size(whole_dir + "/run.mp4")) << when;
  }
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Moments, BrokenPipe, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "ReaderLeaves" : "SIGPIPE"); });

}  // namespace
