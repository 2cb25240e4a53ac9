// --from and --to: each capture of a clip against the same span of the whole run's, and the points it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/audio/opl2_state.h"
#include "platform/common/rgb.h"
#include "platform/common/timeline.h"
#include "platform/machine/timer.h"
#include "support/adplug_playback.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/media.h"
#include "support/png_files.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ChildRequest;
using testing_support::ChildResult;
using testing_support::read_bytes;
using testing_support::read_lines;

constexpr int kFps = 35;
constexpr uint64_t kPictureFrames = 315;

ChildResult run_in(const fs::path& dir, std::vector<std::string> args) {
  ChildRequest r;
  r.cwd = dir.string();
  r.args = {"--headless", "--seed", "3"};
  r.args.insert(r.args.end(), args.begin(), args.end());
  return testing_support::run_child(r);
}

// A register log's line "SINCE REG VAL".
struct LogLine {
  uint32_t since;
  int reg;
  int val;
};

std::vector<LogLine> read_log(const fs::path& path) {
  std::vector<LogLine> out;
  for (const std::string& line : read_lines(path.string())) {
    std::istringstream in(line);
    LogLine l{};
    in >> l.since >> std::hex >> l.reg >> l.val;
    out.push_back(l);
  }
  return out;
}

// The chip's state after `lines`, as the clip's files must begin with it.
std::vector<plat::opl2::RegisterWrite> state_after(const std::vector<LogLine>& lines) {
  plat::opl2::RegisterState state(true);
  for (const LogLine& l : lines) state.write(static_cast<uint8_t>(l.reg), static_cast<uint8_t>(l.val));
  return state.writes();
}

// The whole run's writes in ticks since the song began (first, last], and the rest before them.
void split_log(const std::vector<LogLine>& whole, uint32_t first, uint32_t last, std::vector<LogLine>& before,
               std::vector<LogLine>& span) {
  for (const LogLine& l : whole) {
    if (l.since <= first) {
      before.push_back(l);
    } else if (l.since <= last) {
      span.push_back(l);
    }
  }
}

// Ticks since the song began when frame `frames` of the run is shown (the song begins with the object scene).
uint32_t since_song(uint64_t frames) {
  return static_cast<uint32_t>(plat::Timeline::ticks_by_frames(frames, kFps) -
                               plat::Timeline::ticks_by_frames(kPictureFrames, kFps));
}

}  // namespace

// object:1000 to object:1100 with every capture at once, against one whole run: the same lines,
// files, samples and pictures, and the chip's files starting from its state at the span's start.
TEST(Clips, EveryCaptureHoldsThatSpanOfTheWholeRun) {
  const fs::path dir = testing_support::fresh_folder("clips");
  fs::create_directory(dir / "whole");
  fs::create_directory(dir / "clip");
  const ChildResult whole =
      run_in(dir, {"--frame-log", "whole.log", "--wav", "whole.wav", "--opl-log", "whole.opl", "--png-dir", "whole"});
  ASSERT_TRUE(whole.exited && whole.status == 0) << whole.err;
  const ChildResult clip = run_in(
      dir, {"--from", "object:1000", "--to", "object:1100", "--frame-log", "clip.log", "--wav", "clip.wav", "--opl-log",
            "clip.opl", "--png-dir", "clip", "--dro", "clip.dro", "--vgm", "clip.vgm", "--video", "clip.mkv"});
  ASSERT_TRUE(clip.exited && clip.status == 0) << clip.err;

  // The frame log: those 101 lines of the whole run's.
  const std::vector<std::string> log = read_lines((dir / "whole.log").string());
  const std::vector<std::string> clip_log = read_lines((dir / "clip.log").string());
  const std::size_t first = kPictureFrames + 1000;
  ASSERT_EQ(clip_log.size(), 101u);
  EXPECT_EQ(clip_log, std::vector<std::string>(log.begin() + first, log.begin() + first + 101));

  // The PNG frames: the same names and bytes.
  std::vector<std::string> names;
  for (int f = 1000; f <= 1100; ++f) names.push_back("object-" + std::to_string(f) + ".png");
  EXPECT_EQ(testing_support::folder_names((dir / "clip").string()), names);
  for (const std::string& name : names)
    EXPECT_EQ(read_bytes((dir / "clip" / name).string()), read_bytes((dir / "whole" / name).string())) << name;

  // The WAV: the samples from frame 1315's moment to frame 1416's.
  const std::vector<int16_t> all = testing_support::read_wav(dir / "whole.wav");
  const std::vector<int16_t> part = testing_support::read_wav(dir / "clip.wav");
  const std::size_t s0 = first * 44100 / kFps * 2;
  const std::size_t s1 = (first + 101) * 44100 / kFps * 2;
  ASSERT_EQ(part.size(), s1 - s0);
  EXPECT_TRUE(std::equal(part.begin(), part.end(), all.begin() + static_cast<std::ptrdiff_t>(s0)));

  // The lossless video: each picture the PNG frame doubled, the sound the WAV's.
  std::vector<std::string> differing;
  const testing_support::Decoded video = testing_support::decode(dir / "clip.mkv", [&](int64_t n, const auto& rgb) {
    int w = 0;
    int h = 0;
    const std::vector<uint8_t> png =
        testing_support::read_rgb_png((dir / "whole" / names[static_cast<std::size_t>(n)]).string(), w, h);
    bool same = w == plat::kGraphicsWidth && h == plat::kGraphicsHeight;
    for (int y = 0; same && y < 400; ++y)
      for (int x = 0; same && x < 640; ++x)
        same = std::equal(&rgb[(static_cast<std::size_t>(y) * 640 + x) * 3],
                          &rgb[(static_cast<std::size_t>(y) * 640 + x) * 3 + 3],
                          &png[(static_cast<std::size_t>(y / 2) * plat::kGraphicsWidth + x / 2) * 3]);
    if (!same) differing.push_back(names[static_cast<std::size_t>(n)]);
  });
  EXPECT_EQ(video.frames, 101);
  EXPECT_TRUE(differing.empty()) << differing.size() << " differ, the first " << differing.front();
  EXPECT_EQ(video.samples, part);

  // The register log: the state when object:1000 was shown, stamped then, then the span's writes.
  const std::vector<LogLine> opl = read_log(dir / "whole.opl");
  const std::vector<LogLine> clip_opl = read_log(dir / "clip.opl");
  std::vector<LogLine> before;
  std::vector<LogLine> span;
  split_log(opl, since_song(first), since_song(first + 101), before, span);
  const std::vector<plat::opl2::RegisterWrite> state = state_after(before);
  ASSERT_EQ(clip_opl.size(), state.size() + span.size());
  ASSERT_FALSE(span.empty());
  for (std::size_t i = 0; i < clip_opl.size(); ++i) {
    const LogLine& got = clip_opl[i];
    if (i < state.size()) {
      EXPECT_EQ(got.since, since_song(first));
      EXPECT_EQ(got.reg, state[i].reg);
      EXPECT_EQ(got.val, state[i].val) << "register " << state[i].reg;
    } else {
      const LogLine& want = span[i - state.size()];
      EXPECT_TRUE(got.since == want.since && got.reg == want.reg && got.val == want.val) << "line " << i;
    }
  }

  // DRO and VGM, played by AdPlug: the state at 0, each span write at its tick's moment from the
  // span's start, and the span's length.
  const double start = static_cast<double>(first) / kFps;
  for (const char* file : {"clip.dro", "clip.vgm"}) {
    SCOPED_TRACE(file);
    const testing_support::Playback p = testing_support::play_capture((dir / file).string());
    ASSERT_TRUE(p.loaded);
    std::vector<testing_support::PlayedWrite> kept;
    for (const auto& w : p.writes)
      if (plat::opl2::register_exists(w.reg)) kept.push_back(w);
    ASSERT_EQ(kept.size(), state.size() + span.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
      if (i < state.size()) {
        EXPECT_TRUE(kept[i].t == 0.0 && kept[i].reg == state[i].reg && kept[i].val == state[i].val) << "write " << i;
        continue;
      }
      const LogLine& want = span[i - state.size()];
      const double t =
          static_cast<double>(plat::Timeline::ticks_by_frames(kPictureFrames, kFps) + want.since) * plat::kTickSeconds -
          start;
      EXPECT_TRUE(kept[i].reg == want.reg && kept[i].val == want.val && std::fabs(kept[i].t - t) < 0.0015)
          << "write " << i << " at " << kept[i].t << " s, not " << t;
    }
    EXPECT_NEAR(p.end, 101.0 / kFps, 0.002);
  }
  fs::remove_all(dir);
}

// A span named in seconds is the places shown then; one in the final wait counts its ticks.
TEST(Clips, SecondsAndTheWaitsTicks) {
  const fs::path dir = testing_support::fresh_folder("clip_points");
  ASSERT_EQ(run_in(dir, {"--from", "40", "--to", "0:40.5", "--frame-log", "seconds.log"}).status, 0);
  const std::vector<std::string> log = read_lines((dir / "seconds.log").string());
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front().substr(0, 12), "object 1085 ");  // 40 s: frame 1400 of the run
  EXPECT_EQ(log.back().substr(0, 12), "object 1102 ");   // 40.5 s: frame 1417

  ASSERT_EQ(run_in(dir, {"--opl-log", "whole.opl"}).status, 0);
  ASSERT_EQ(
      run_in(dir, {"--from", "wait:10", "--to", "wait:20", "--opl-log", "wait.opl", "--frame-log", "wait.log"}).status,
      0);
  EXPECT_TRUE(read_lines((dir / "wait.log").string()).empty());  // no frame is shown in the wait
  const uint64_t wait_start = plat::Timeline::ticks_by_frames(kPictureFrames + 2340, kFps);
  const uint32_t song = static_cast<uint32_t>(plat::Timeline::ticks_by_frames(kPictureFrames, kFps));
  std::vector<LogLine> before;
  std::vector<LogLine> span;
  split_log(read_log(dir / "whole.opl"), static_cast<uint32_t>(wait_start + 10 - song),
            static_cast<uint32_t>(wait_start + 20 - song), before, span);
  const std::vector<LogLine> clip = read_log(dir / "wait.opl");
  const std::size_t state = state_after(before).size();
  ASSERT_EQ(clip.size(), state + span.size());
  ASSERT_FALSE(span.empty());
  for (std::size_t i = 0; i < span.size(); ++i)
    EXPECT_TRUE(clip[state + i].since == span[i].since && clip[state + i].reg == span[i].reg) << i;
  fs::remove_all(dir);
}

// Points the run does not have, and forms that are none: one line, status 2, nothing written.
TEST(Clips, PointsOutsideTheRunAreRefused) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"--from", "picture:315"}, "--from picture:315: the picture scene has frames 0 to 314"},
      {{"--to", "object:2340"}, "--to object:2340: the object scene has frames 0 to 2339"},
      {{"--scene", "object", "--from", "picture:0"}, "this run has no picture scene"},
      {{"--from", "wait:100000"}, "--from wait:100000: the final wait has ticks 0 to "},
      {{"--from", "500"}, "--from: the run lasts 1:"},
      {{"--from", "object:10", "--to", "object:5"}, "--from object:10 comes after --to object:5"},
      {{"--from", "1:60"}, "bad value for --from: 1:60"},
      {{"--to", "later"}, "bad value for --to: later"},
  };
  const fs::path dir = testing_support::fresh_folder("clip_refused");
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--frame-log", "f.log"});
    const ChildResult r = run_in(dir, args);
    EXPECT_TRUE(r.exited && r.status == 2) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "f.log")) << c.says;
  }
  fs::remove_all(dir);
}
