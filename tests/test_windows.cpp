// Tests of the Windows program under Wine, from the Linux suite (ctest label windows): a whole run and
// every capture against the Linux program's, Windows' names, and the console's Ctrl+C and Ctrl+Break.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/files.h"

namespace fs = std::filesystem;
using testing_support::ChildRequest;
using testing_support::ChildResult;
using testing_support::fresh_folder;
using testing_support::read_bytes;
using testing_support::run_child;

namespace {

#define NEEDS_WINDOWS_PLAYER() \
  if (!testing_support::windows_player()) GTEST_SKIP() << "needs the Windows program (--windows-player)"

ChildResult windows_run(const std::string& cwd, const std::vector<std::string>& args) {
  ChildRequest request;
  request.cwd = cwd;
  request.args = args;
  return run_child(request);
}

ChildResult linux_run(const std::string& cwd, const std::vector<std::string>& args) {
  ChildRequest request;
  request.program = FLAMECUBE_BINARY;
  request.cwd = cwd;
  request.args = args;
  return run_child(request);
}

// Each decoded frame's checksum, by FFmpeg's own command: equal lists are equal pictures (or sound).
std::string frame_sums(const std::string& path, const std::string& stream) {
  ChildRequest request;
  request.program = "/usr/bin/ffmpeg";
  request.args = {"-nostdin", "-v", "error", "-i", path, "-map", "0:" + stream, "-f", "framemd5", "-"};
  const ChildResult r = run_child(request);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(r.out.empty());
  return r.out;
}

}  // namespace

TEST(WindowsWholeRun, TheFrameLogIsTheRecordedOne) {
  NEEDS_WINDOWS_PLAYER();
  const std::string dir = fresh_folder("windows_frames");
  const ChildResult r = windows_run(dir, {"--headless", "--seed", "1234", "--frame-log", "run.log"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_bytes(dir + "/run.log"),
            read_bytes(std::string(FLAMECUBE_SOURCE_DIR) + "/tests/data/run_seed1234.framelog"));
}

TEST(WindowsWholeRun, TheSoundTheChipCapturesAndTheLosslessVideoAreTheLinuxProgramsOwn) {
  NEEDS_WINDOWS_PLAYER();
  const std::vector<std::string> args = {"--headless", "--seed",      "1234",    "--scancode", "wait:1:1", "--wav",
                                         "run.wav",    "--dro",       "run.dro", "--vgm",      "run.vgm",  "--opl-log",
                                         "run.opl",    "--frame-log", "run.log", "--video",    "run.mkv"};
  const std::string win = fresh_folder("windows_captures");
  const std::string lin = fresh_folder("linux_captures");
  const ChildResult w = windows_run(win, args);
  const ChildResult l = linux_run(lin, args);
  ASSERT_EQ(w.status, 0) << w.err;
  ASSERT_EQ(l.status, 0) << l.err;
  for (const char* name : {"run.wav", "run.dro", "run.vgm", "run.opl", "run.log"}) {
    const std::vector<uint8_t> bytes = read_bytes(win + "/" + name);
    EXPECT_FALSE(bytes.empty()) << name;
    EXPECT_TRUE(bytes == read_bytes(lin + "/" + name)) << name << " differs";
  }
  EXPECT_EQ(frame_sums(win + "/run.mkv", "v"), frame_sums(lin + "/run.mkv", "v"));
  EXPECT_EQ(frame_sums(win + "/run.mkv", "a"), frame_sums(lin + "/run.mkv", "a"));
  EXPECT_EQ(testing_support::folder_names(win), testing_support::folder_names(lin));
}

TEST(WindowsWholeRun, ThePngFramesAndTheMp4AreTheLinuxProgramsOwn) {
  NEEDS_WINDOWS_PLAYER();
  // A small MP4, so that the run stays short: the encoder and the scaler are the same at any size.
  const std::vector<std::string> args = {"--headless", "--seed",  "1234",         "--png-dir", "frames",
                                         "--video",    "run.mp4", "--video-size", "320x240"};
  const std::string win = fresh_folder("windows_pictures");
  const std::string lin = fresh_folder("linux_pictures");
  fs::create_directory(win + "/frames");
  fs::create_directory(lin + "/frames");
  const ChildResult w = windows_run(win, args);
  const ChildResult l = linux_run(lin, args);
  ASSERT_EQ(w.status, 0) << w.err;
  ASSERT_EQ(l.status, 0) << l.err;
  const std::vector<std::string> names = testing_support::folder_names(lin + "/frames");
  ASSERT_GT(names.size(), 2000u);
  ASSERT_EQ(testing_support::folder_names(win + "/frames"), names);
  std::size_t differing = 0;
  for (const std::string& name : names)
    differing += read_bytes(win + "/frames/" + name) != read_bytes(lin + "/frames/" + name) ? 1 : 0;
  EXPECT_EQ(differing, 0u);
  EXPECT_EQ(frame_sums(win + "/run.mp4", "v"), frame_sums(lin + "/run.mp4", "v"));
}

TEST(WindowsNames, CaseDevicesStreamsAndUtf8AsWindowsHasThem) {
  NEEDS_WINDOWS_PLAYER();
  struct Case {
    std::vector<std::string> outputs;
    int status;
    const char* says;  // in the one line on standard error; nothing said when empty
  };
  const Case cases[] = {
      // Two names differing in case are one file on Windows.
      {{"--frame-log", "Run.log", "--opl-log", "run.LOG"}, 2, "name the same file"},
      // NUL and its kin take the output in any folder and keep nothing; two of them never clash.
      {{"--frame-log", "NUL", "--opl-log", "nul.txt"}, 0, ""},
      {{"--frame-log", "sub\\NUL.log"}, 0, ""},
      // A colon past the drive names a hidden stream; Windows drops trailing dots.
      {{"--frame-log", "sub\\ab:c.log"}, 2, "hidden stream"},
      {{"--frame-log", "what?.log"}, 2, "cannot hold '?'"},
      {{"--frame-log", "sub\\dot."}, 2, "trailing dots"},
  };
  for (const Case& c : cases) {
    const std::string dir = fresh_folder("windows_names");
    fs::create_directory(dir + "/sub");
    std::vector<std::string> args = {"--headless", "--scene", "none"};
    args.insert(args.end(), c.outputs.begin(), c.outputs.end());
    const ChildResult r = windows_run(dir, args);
    EXPECT_EQ(r.status, c.status) << c.outputs[1] << ": " << r.err;
    if (*c.says != '\0') {
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // Nothing is left behind: no file, no temporary file, no stream's file.
    EXPECT_EQ(testing_support::folder_names(dir), std::vector<std::string>{"sub"}) << c.outputs[1];
    EXPECT_TRUE(testing_support::folder_names(dir + "/sub").empty()) << c.outputs[1];
  }
  // A UTF-8 name on the command line is the file's name.
  const std::string dir = fresh_folder("windows_utf8");
  const std::string name =
      "gr\xc3\xbc\xc3\x9f"
      "e-\xe6\x97\xa5\xe6\x9c\xac.log";
  const ChildResult r = windows_run(dir, {"--headless", "--scene", "none", "--frame-log", name});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(testing_support::folder_names(dir), std::vector<std::string>{name});
}

TEST(WindowsStandardOutput, TheSongAndTheFrameLogGoThroughAsTheirBytes) {
  NEEDS_WINDOWS_PLAYER();
  const std::string dir = fresh_folder("windows_stdout");
  // Standard output is binary: a text stream would turn each line end into CR LF.
  const ChildResult song = windows_run(dir, {"--export-song", "-"});
  ASSERT_EQ(song.status, 0) << song.err;
  EXPECT_EQ(song.out, linux_run(dir, {"--export-song", "-"}).out);
  const std::vector<std::string> run = {"--headless", "--seed", "1234", "--frame-log", "-"};
  const ChildResult log = windows_run(dir, run);
  ASSERT_EQ(log.status, 0) << log.err;
  EXPECT_EQ(log.out, linux_run(dir, run).out);
}

class WindowsStop : public ::testing::TestWithParam<std::pair<std::string, int>> {};

TEST_P(WindowsStop, TheConsolesEventEndsTheRunWithItsStatusAndLeavesNoFile) {
  NEEDS_WINDOWS_PLAYER();
  const auto& [event, status] = GetParam();
  const std::string dir = fresh_folder("windows_stop");
  const std::string exe = FLAMECUBE_WINDOWS_PLAYER;
  ChildRequest request;
  request.program = FLAMECUBE_WINE;
  request.cwd = dir;
  // The helper, a console program, starts the player on its console and sends the event once
  // the video's temporary file is there.
  request.args = {
      (fs::path(exe).parent_path() / "ctrl_event.exe").string(), event, ".", exe, "--headless", "--seed", "1"};
  // c-stalled: the WAV goes to a standard output nobody reads, and the event comes while its write waits.
  const std::vector<std::string> outputs = event == "c-stalled"
                                               ? std::vector<std::string>{"--wav", "-", "--frame-log", "run.log"}
                                               : std::vector<std::string>{"--video", "run.mkv", "--wav", "run.wav"};
  request.args.insert(request.args.end(), outputs.begin(), outputs.end());
  request.env = {{"WINEPREFIX", testing_support::wine_prefix()}, {"WINEDEBUG", "-all"}};
  const ChildResult r = run_child(request);
  if (r.status == 4) GTEST_SKIP() << "this Wine cannot send " << event << ": " << r.err;
  EXPECT_EQ(r.status, status) << r.err;
  EXPECT_TRUE(testing_support::folder_names(dir).empty());
}

INSTANTIATE_TEST_SUITE_P(WindowsConsole, WindowsStop,
                         ::testing::Values(std::make_pair(std::string("c"), 130),
                                           std::make_pair(std::string("c-stalled"), 130),
                                           std::make_pair(std::string("break"), 149)),
                         [](const auto& info) {
                           const std::string& e = info.param.first;
                           return e == "c" ? "CtrlC" : e == "c-stalled" ? "CtrlCWhileAWriteWaits" : "CtrlBreak";
                         });
