// The whole headless run with every audio and chip output at once: clean, and the files agree with each other.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/engine.h"
#include "support/child_process.h"
#include "support/files.h"

namespace {

using testing_support::read_bytes;
using testing_support::read_file;
using testing_support::read_lines;

namespace fs = std::filesystem;
using testing_support::ChildRequest;
using testing_support::ChildResult;

constexpr char kReference[] = FLAMECUBE_SOURCE_DIR "/tests/data/run_seed1234.framelog";
constexpr double kTick = 65536.0 / 1193182.0;              // seconds per tick of the standard timer
constexpr double kTail = plat::AudioEngine::kTailSeconds;  // the longest release tail
constexpr int kRate = 44100;
// The 315 picture frames at 35 fps end at 9 s; the player is installed on the last tick due by then.
constexpr uint64_t kInstallTick = 163;

uint32_t le32(const std::vector<uint8_t>& b, std::size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(b[at + 3]) << 24;
}

uint16_t le16(const std::vector<uint8_t>& b, std::size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

struct LoggedWrite {
  uint32_t tick;  // since the player was installed
  unsigned reg, val;
};

std::vector<LoggedWrite> read_opl_log(const std::string& path) {
  std::vector<LoggedWrite> writes;
  for (const std::string& line : read_lines(path)) {
    LoggedWrite w{};
    EXPECT_EQ(std::sscanf(line.c_str(), "%u %x %x", &w.tick, &w.reg, &w.val), 3) << line;
    writes.push_back(w);
  }
  return writes;
}

// The VGM's YM3812 writes and the samples its waits add up to; the stream must hold nothing else.
struct VgmStream {
  std::vector<std::pair<unsigned, unsigned>> writes;
  uint64_t samples = 0;
  bool ended = false;
};

VgmStream parse_vgm(const std::vector<uint8_t>& b) {
  VgmStream s;
  std::size_t at = 0x34 + le32(b, 0x34);
  while (at < b.size() && !s.ended) {
    const uint8_t cmd = b[at];
    if (cmd == 0x5A && at + 2 < b.size()) {
      s.writes.emplace_back(b[at + 1], b[at + 2]);
      at += 3;
    } else if (cmd == 0x61 && at + 2 < b.size()) {
      s.samples += le16(b, at + 1);
      at += 3;
    } else if (cmd == 0x62 || cmd == 0x63) {
      s.samples += cmd == 0x62 ? 735 : 882;
      at += 1;
    } else if (cmd >= 0x70 && cmd <= 0x7F) {
      s.samples += (cmd & 0x0F) + 1u;
      at += 1;
    } else if (cmd == 0x66) {
      s.ended = true;
    } else {
      ADD_FAILURE() << "unexpected VGM command " << static_cast<int>(cmd) << " at " << at;
      break;
    }
  }
  return s;
}

TEST(WholeRunOutputs, EveryOutputOfOneRunIsCompleteAndConsistent) {
  const std::string dir = testing_support::fresh_folder("whole_run_outputs");
  const auto file = [&dir](const char* name) { return dir + "/" + name; };
  ChildRequest request;
  request.args = {"--headless",    "--seed",        "1234",          "--scancode",    "wait:1:1",
                  "--frame-log",   file("run.log"), "--wav",         file("run.wav"), "--dro",
                  file("run.dro"), "--vgm",         file("run.vgm"), "--opl-log",     file("run.opl")};
  const ChildResult r = testing_support::run_child(request);
  ASSERT_TRUE(r.exited && r.status == 0) << r.status << " " << r.signal << "\n" << r.err;
  EXPECT_EQ(r.err, "");  // no message and, in a sanitized build, no report
  EXPECT_NE(r.out.find("Greets to every one we know"), std::string::npos);
  EXPECT_EQ(testing_support::folder_names(dir),
            (std::vector<std::string>{"run.dro", "run.log", "run.opl", "run.vgm", "run.wav"}));

  // The frames are those of the recorded run, with every output attached.
  EXPECT_EQ(read_file(file("run.log")), read_file(kReference));

  // The register log: the set-up at the installation, then the run's steps up to the release.
  const std::vector<LoggedWrite> log = read_opl_log(file("run.opl"));
  ASSERT_GT(log.size(), 900u);
  const double last_write = static_cast<double>(kInstallTick + log.back().tick) * kTick;

  // WAV: 44.1 kHz stereo PCM from the start of the run: digital silence through the picture scene
  // until the player's installation, the first note on its fourth tick, and the end within the
  // release tail after the last write.
  const std::vector<uint8_t> wav = read_bytes(file("run.wav"));
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(le32(wav, 4), wav.size() - 8);
  EXPECT_EQ(le16(wav, 22), 2);
  EXPECT_EQ(le32(wav, 24), static_cast<uint32_t>(kRate));
  EXPECT_EQ(le16(wav, 34), 16);
  EXPECT_EQ(le32(wav, 40), wav.size() - 44);
  const std::size_t frames = (wav.size() - 44) / 4;
  const auto sample = [&wav](std::size_t frame, int channel) {
    return static_cast<int16_t>(le16(wav, 44 + 4 * frame + 2 * static_cast<std::size_t>(channel)));
  };
  const auto at_tick = [](uint64_t tick) { return static_cast<std::size_t>(tick * 65536 * kRate / 1193182); };
  std::size_t first_sample = frames;  // any sample that is not 0
  std::size_t first_note = frames;    // the first one clearly audible
  for (std::size_t i = 0; i < frames && first_note == frames; ++i) {
    for (int c = 0; c < 2; ++c) {
      if (sample(i, c) != 0 && first_sample == frames) first_sample = i;
      if (std::abs(sample(i, c)) > 64 && first_note == frames) first_note = i;
    }
  }
  EXPECT_GE(first_sample, at_tick(kInstallTick));
  EXPECT_GE(first_note, at_tick(kInstallTick + 4));
  EXPECT_LT(first_note, at_tick(kInstallTick + 4) + kRate / 20);
  const double wav_end = static_cast<double>(frames) / kRate;
  EXPECT_GT(wav_end, last_write);
  EXPECT_LE(wav_end, last_write + kTail + 0.001);

  // VGM: the capture's own waveform-selection write, then exactly the logged writes; its length
  // runs from the first write to the longest release tail after the last.
  const std::vector<uint8_t> vgm = read_bytes(file("run.vgm"));
  ASSERT_GT(vgm.size(), 0x100u);
  EXPECT_EQ(std::string(vgm.begin(), vgm.begin() + 4), "Vgm ");
  EXPECT_EQ(le32(vgm, 4), vgm.size() - 4);
  const VgmStream stream = parse_vgm(vgm);
  EXPECT_TRUE(stream.ended);
  EXPECT_EQ(stream.samples, le32(vgm, 0x18));
  ASSERT_EQ(stream.writes.size(), log.size() + 1);
  EXPECT_EQ(stream.writes[0], (std::pair<unsigned, unsigned>{0x01, 0x20}));
  for (std::size_t i = 0; i < log.size(); ++i) {
    ASSERT_EQ(stream.writes[i + 1], (std::pair<unsigned, unsigned>{log[i].reg, log[i].val})) << "write " << i;
  }
  const double vgm_seconds = static_cast<double>(stream.samples) / kRate;
  EXPECT_NEAR(vgm_seconds, static_cast<double>(log.back().tick - log.front().tick) * kTick + kTail, 0.001);

  // DRO 2.0: the same length in whole milliseconds.
  const std::vector<uint8_t> dro = read_bytes(file("run.dro"));
  ASSERT_GT(dro.size(), 26u);
  EXPECT_EQ(std::string(dro.begin(), dro.begin() + 8), "DBRAWOPL");
  EXPECT_EQ(le16(dro, 8), 2);
  EXPECT_EQ(le16(dro, 10), 0);
  EXPECT_NEAR(le32(dro, 16), std::round(vgm_seconds * 1000.0), 1.0);
  fs::remove_all(dir);
}

}  // namespace
