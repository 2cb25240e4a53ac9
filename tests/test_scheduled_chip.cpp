// Tests of the chip played from stamped writes (the page's audio worklet): the same audio as the
// engine pushes for a run, and what it does when the writes come late or not at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "app/setup/chip_audio.h"
#include "app/setup/options.h"
#include "app/setup/run_setup.h"
#include "demo/scenes.h"
#include "platform/audio/engine.h"
#include "platform/audio/scheduled_chip.h"
#include "platform/common/pc.h"
#include "platform/headless/headless.h"

using plat::AudioEngine;
using plat::OplCore;
using plat::ScheduledChip;

namespace {

constexpr int kRate = AudioEngine::kRate;
constexpr std::size_t kQuantum = 128;  // the worklet's render quantum

struct Stamped {
  uint64_t frame;
  uint8_t reg;
  uint8_t val;
};

// A short headless run of the object scene on `core`: the engine's pushed PCM (the WAV's), and
// the run's writes stamped with their ticks' frames, and the frame where the song stopped.
struct PushedRun {
  std::vector<int16_t> pcm;
  std::vector<Stamped> writes;
  uint64_t end = 0;
};

PushedRun headless_run(const char* core) {
  const char* argv[] = {"flamecube", "--scene",    "object",   "--fps",      "1000", "--seed",
                        "5",         "--scancode", "wait:0:1", "--opl-core", core};
  app::Options o;
  EXPECT_EQ(app::parse_options(static_cast<int>(std::size(argv)), argv, o), "");
  PushedRun run;
  plat::Pc& pc = plat::pc();
  pc.reset();
  for (const plat::ScriptedKey& key : o.scancodes) pc.run.add_key(key);
  auto engine = app::make_chip_audio(o, pc.machine);
  engine->set_sink([&run](const int16_t* f, std::size_t n) { run.pcm.insert(run.pcm.end(), f, f + 2 * n); });
  engine->drive_from_timer();
  pc.machine.opl.add_listener([&run](const plat::OplWrite& w) {
    run.writes.push_back({plat::tick_position(w.tick, kRate), w.reg, w.val});
  });
  plat::HeadlessHost host(o.fps, pc.machine.timer);
  pc.host = &host;
  app::configure_demo(o, {});
  demo::main();
  run.end = plat::tick_position(pc.machine.timer.ticks(), kRate);
  engine->finish();
  engine.reset();
  pc.host = nullptr;
  pc.reset();
  return run;
}

// Renders quanta until the tail is over; the music's frames.
std::vector<int16_t> play_out(ScheduledChip& chip) {
  std::vector<int16_t> all;
  std::vector<int16_t> block(kQuantum * ScheduledChip::kChannels);
  while (!chip.finished()) {
    chip.render(block.data(), kQuantum);
    all.insert(all.end(), block.begin(), block.end());
  }
  all.resize(chip.captured() * ScheduledChip::kChannels);
  return all;
}

class ScheduledRun : public ::testing::TestWithParam<const char*> {};

TEST_P(ScheduledRun, PlaysTheRunsStampedWritesAsTheEnginePushedThem) {
  const PushedRun run = headless_run(GetParam());
  ASSERT_GT(run.writes.size(), 100u);
  OplCore core = OplCore::nuked;
  ASSERT_TRUE(plat::opl_core_from_name(GetParam(), core));
  ScheduledChip chip(core, true, kRate);
  for (const Stamped& w : run.writes) chip.write_at(w.frame, w.reg, w.val);
  chip.end_at(run.end);
  const std::vector<int16_t> played = play_out(chip);
  ASSERT_EQ(played.size(), run.pcm.size());
  EXPECT_TRUE(played == run.pcm);
  EXPECT_EQ(chip.underruns(), 0u);
  EXPECT_EQ(chip.late_writes(), 0u);
  // After the tail, silence.
  std::vector<int16_t> after(kQuantum * ScheduledChip::kChannels, 1);
  chip.render(after.data(), kQuantum);
  EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](int16_t s) { return s == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Cores, ScheduledRun, ::testing::Values("nuked", "woody", "mame"));

// A held note on voice 1, as the song's lead sets it up.
void note_on(ScheduledChip& chip, uint64_t frame) {
  const uint8_t setup[][2] = {{0x21, 0x21}, {0x41, 0x10}, {0x61, 0x65}, {0x81, 0x54}, {0x24, 0x21},
                              {0x44, 0x00}, {0x64, 0x65}, {0x84, 0x54}, {0xA1, 0x81}, {0xB1, 0x35}};
  for (const auto& w : setup) chip.write_at(frame, w[0], w[1]);
}

int peak(const std::vector<int16_t>& s) {
  int p = 0;
  for (int16_t x : s) p = std::max(p, std::abs(int{x}));
  return p;
}

TEST(ScheduledChip, PlaysOnWithoutWritesAndTakesLateOnesAtOnce) {
  ScheduledChip chip(OplCore::nuked, true, kRate);
  std::vector<int16_t> block(kQuantum * ScheduledChip::kChannels);
  // Known up to 200 frames: the first quantum is within it, the second runs 56 frames past it.
  chip.known_until(200);
  chip.render(block.data(), kQuantum);
  EXPECT_EQ(chip.underruns(), 0u);
  chip.render(block.data(), kQuantum);
  EXPECT_EQ(chip.underruns(), 1u);
  EXPECT_EQ(chip.missing(), 56u);
  // A note meant for frame 100, long played: it sounds from the next quantum on, and counts as late.
  note_on(chip, 100);
  EXPECT_EQ(chip.late_writes(), 10u);
  chip.known_until(4096);
  std::vector<int16_t> heard;
  for (int i = 0; i < 8; ++i) {
    chip.render(block.data(), kQuantum);
    heard.insert(heard.end(), block.begin(), block.end());
  }
  EXPECT_GT(peak(heard), 1000);
  EXPECT_EQ(chip.underruns(), 1u);
  EXPECT_EQ(chip.position(), 10 * kQuantum);
}

TEST(ScheduledChip, AWriteTakesEffectAtItsFrameInsideAQuantum) {
  ScheduledChip chip(OplCore::nuked, true, kRate);
  note_on(chip, 1000);
  chip.known_until(4096);
  std::vector<int16_t> pcm(4096 * ScheduledChip::kChannels);
  for (std::size_t at = 0; at < 4096; at += kQuantum) chip.render(pcm.data() + at * 2, kQuantum);
  // Silent before frame 1000 (only the output stage's settling), sounding after it.
  EXPECT_LE(peak({pcm.begin(), pcm.begin() + 1000 * 2}), 1);
  EXPECT_GT(peak({pcm.begin() + 1000 * 2, pcm.end()}), 1000);
  EXPECT_EQ(chip.late_writes(), 0u);
}

}  // namespace
