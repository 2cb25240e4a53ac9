// Tests of the emulated chip's audio: tick timing in both modes, the cores, the tail, WAV, whole runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/music_outputs.h"
#include "app/run.h"
#include "app/setup/options.h"
#include "demo/musik2.h"
#include "demo/scenes.h"
#include "platform/audio/engine.h"
#include "platform/capture/wav.h"
#include "platform/threads/timerthread.h"
#include "support/fake_host.h"
#include "support/files.h"

using plat::AudioEngine;
using plat::OplCore;
using testing_support::DemoTest;

namespace {

using testing_support::read_bytes;

constexpr int kRate = AudioEngine::kRate;
constexpr uint64_t kTailFrames = static_cast<uint64_t>(kRate) * AudioEngine::kTailSeconds;

std::string temp_path(const std::string& name) {
  return (std::filesystem::path(::testing::TempDir()) / ("flamecube_audio_" + std::to_string(getpid()) + "_" + name))
      .string();
}

using testing_support::read_lines;

uint32_t le32(const std::vector<uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

int peak(const std::vector<int16_t>& s) {
  int p = 0;
  for (int16_t x : s) p = std::max(p, std::abs(int{x}));
  return p;
}

// Voice 1 as the song's lead sets it up, then a note: attack 6, decay 5, sustain 5, release `release`;
// `character` 0x21 instead holds the note at its sustain level. On an engine or a bare chip.
template <class Chip>
void strike(Chip& e, uint8_t wave, uint8_t release = 4, uint8_t character = 0x01) {
  const uint8_t setup[][2] = {{0x21, character}, {0x41, 0x10}, {0x61, 0x65}, {0x81, uint8_t(0x50 | release)},
                              {0x24, character}, {0x44, 0x00}, {0x64, 0x65}, {0x84, uint8_t(0x50 | release)},
                              {0xE1, wave},      {0xE4, wave}, {0xB1, 0x11}, {0xA1, 0x81},
                              {0xB1, 0x35}};
  for (const auto& w : setup) e.write(w[0], w[1]);
}

std::vector<int16_t> pull(AudioEngine& e, std::size_t frames) {
  std::vector<int16_t> out(frames * AudioEngine::kChannels);
  e.render(out.data(), frames);
  return out;
}

// The engine that the handler below reads the stream position from.
AudioEngine* watched = nullptr;
std::vector<uint64_t> seen_at;
void note_position() { seen_at.push_back(watched->position()); }

// A fresh timer with a handler that records the stream position of every tick.
class EngineTest : public DemoTest {
 protected:
  void SetUp() override {
    DemoTest::SetUp();
    seen_at.clear();
  }
  void watch(AudioEngine& e) {
    watched = &e;
    plat::pc().machine.timer.set_vector(&note_position);
  }
  plat::Timer& timer = plat::pc().machine.timer;
};

}  // namespace

TEST(TickPosition, IsExactAndDoesNotDrift) {
  EXPECT_EQ(AudioEngine::tick_position(0, kRate), 0u);
  EXPECT_EQ(AudioEngine::tick_position(1, kRate), 2422u);  // 65536 * 44100 / 1193182 = 2422.2
  EXPECT_EQ(AudioEngine::tick_position(4, kRate), 9688u);
  EXPECT_EQ(AudioEngine::tick_position(1193182, kRate), 65536u * 44100u);            // one whole second of the PIT
  EXPECT_EQ(AudioEngine::tick_position(1ull << 50, kRate), 2727166228289032943ull);  // no overflow
  EXPECT_EQ(AudioEngine::tick_position(18, 48000), 47455u);
}

TEST_F(EngineTest, PulledTicksRunAtTheirSamplePositionBeforeTheSamplesAfterThem) {
  AudioEngine e(OplCore::nuked, true, timer);
  watch(e);
  // A buffer that ends exactly at tick 1 leaves it for the next buffer, where it runs first.
  pull(e, 2422);
  EXPECT_EQ(timer.ticks(), 0u);
  pull(e, 1);
  ASSERT_EQ(seen_at, (std::vector<uint64_t>{2422}));

  const std::size_t sizes[] = {1, 7, 256, 1000, 2422, 2423, 4096, 10000};
  for (int round = 0; timer.ticks() < 60; ++round) pull(e, sizes[round % std::size(sizes)]);
  for (std::size_t k = 1; k <= seen_at.size(); ++k) {
    ASSERT_EQ(seen_at[k - 1], AudioEngine::tick_position(k, kRate)) << "tick " << k;
  }
}

TEST_F(EngineTest, PushedAudioReachesEachTickBeforeItsHandlerRuns) {
  AudioEngine e(OplCore::nuked, true, timer);
  uint64_t sunk = 0;
  e.set_sink([&sunk](const int16_t*, std::size_t n) { sunk += n; });
  e.drive_from_timer();
  watch(e);
  for (int k = 0; k < 40; ++k) timer.tick();
  for (std::size_t k = 1; k <= 40; ++k) ASSERT_EQ(seen_at[k - 1], AudioEngine::tick_position(k, kRate)) << k;
  EXPECT_EQ(sunk, AudioEngine::tick_position(40, kRate));

  e.finish();  // a silent chip: the tail ends after kQuietMilliseconds
  EXPECT_EQ(sunk, AudioEngine::tick_position(40, kRate) + kRate * AudioEngine::kQuietMilliseconds / 1000);
  const uint64_t at = e.position();
  timer.tick();  // detached: ticks no longer render
  EXPECT_EQ(e.position(), at);
}

TEST_F(EngineTest, TheTailRunsUntilItStaysBelowMinus60dBFSOrFadesOutAtItsCap) {
  const uint64_t quiet = kRate * AudioEngine::kQuietMilliseconds / 1000;
  const uint64_t fade = kRate * AudioEngine::kTailFadeMilliseconds / 1000;
  struct Case {
    uint8_t release;
    bool capped;
  };
  // Release rate 1 takes far longer than the cap to die away; release rate 15 is gone at once.
  for (const Case& c : {Case{1, true}, Case{15, false}}) {
    SCOPED_TRACE(c.release);
    AudioEngine e(OplCore::nuked, true, timer);
    std::vector<int16_t> got;
    e.set_sink([&got](const int16_t* f, std::size_t n) { got.insert(got.end(), f, f + n * 2); });
    strike(e, 2, c.release);
    pull(e, 4410);
    e.write(0xB1, 0x11);
    e.begin_tail();
    while (!e.tail_finished()) pull(e, 512);
    const uint64_t tail = e.captured() - 4410;
    const auto level = [&got](uint64_t from_end, uint64_t frames) {
      return peak(std::vector<int16_t>(got.end() - static_cast<long>(2 * from_end),
                                       got.end() - static_cast<long>(2 * (from_end - frames))));
    };
    if (c.capped) {
      EXPECT_EQ(tail, kTailFrames);
      EXPECT_GT(level(2 * fade, fade), 2 * AudioEngine::kQuietLevel);  // still audible before the fade
      EXPECT_LT(level(fade / 4, fade / 4), level(fade, fade / 4));     // and falling through it
      EXPECT_EQ(got.back(), 0);
    } else {
      EXPECT_LT(tail, uint64_t{kRate} / 2);
      EXPECT_LE(level(quiet, quiet), AudioEngine::kQuietLevel);
      EXPECT_GT(level(quiet + 1, 1), AudioEngine::kQuietLevel);  // it ends as soon as it may
    }
    pull(e, 4096);
    EXPECT_EQ(e.captured(), 4410 + tail);  // nothing after the tail
  }
}

TEST_F(EngineTest, TheDeviceFadesOutWhileTheSinkKeepsTheWholeTail) {
  AudioEngine e(OplCore::nuked, true, timer);
  std::vector<int16_t> captured;
  e.set_sink([&captured](const int16_t* f, std::size_t n) { captured.insert(captured.end(), f, f + n * 2); });
  strike(e, 2, 4);
  pull(e, 4410);
  e.write(0xB1, 0x11);
  e.begin_tail();
  e.fade_device(std::chrono::milliseconds(100));
  const std::vector<int16_t> heard = pull(e, 4410 + 2048);
  EXPECT_TRUE(e.device_faded());
  EXPECT_GT(peak(std::vector<int16_t>(heard.begin(), heard.begin() + 400)), 1000);
  EXPECT_EQ(peak(std::vector<int16_t>(heard.begin() + 2 * 4410, heard.end())), 0);
  // From here the calling thread renders the rest; the device hears silence and ticks nothing.
  e.release_device();
  const uint64_t ticks = timer.ticks();
  EXPECT_EQ(peak(pull(e, 4096)), 0);
  EXPECT_EQ(timer.ticks(), ticks);
  e.finish();
  EXPECT_GT(e.captured(), 4410u + uint64_t{kRate});  // release rate 4 rings for well over a second
  EXPECT_LE(peak(std::vector<int16_t>(captured.end() - 2 * kRate / 20, captured.end())), AudioEngine::kQuietLevel);
}

TEST_F(EngineTest, MutedDevicesHearNothingWhileTheCaptureKeepsTheSound) {
  AudioEngine e(OplCore::nuked, true, timer);
  std::vector<int16_t> captured;
  e.set_sink([&captured](const int16_t* f, std::size_t n) { captured.insert(captured.end(), f, f + n * 2); });
  e.set_muted(true);
  strike(e, 0);
  const std::vector<int16_t> heard = pull(e, 8820);
  EXPECT_EQ(peak(heard), 0);
  EXPECT_GT(peak(captured), 1000);
}

TEST_F(EngineTest, AnAudioThreadPlaysTheSongWhileTheMainFlowWatchesAndStopsIt) {
  AudioEngine e(OplCore::nuked, true, timer);
  e.set_muted(true);  // no sink either: the chip's samples are skipped, the timing is kept
  e.listen(plat::pc().machine.opl);
  struct Seen {
    uint32_t since;
    uint8_t reg, val;
  };
  std::vector<Seen> writes;  // written by one flow at a time, as the chip is
  plat::pc().machine.opl.add_listener([&writes](const plat::OplWrite& w) {
    writes.push_back({w.since_install, w.reg, w.val});
  });
  std::atomic<bool> stop{false};
  demo::makesong();
  demo::playsong();
  std::thread device([&] {
    std::vector<int16_t> out(256 * AudioEngine::kChannels);
    while (!stop.load()) e.render(out.data(), 256);
  });
  bool odd_or_out_of_range = false;
  while (timer.ticks_since_install() < 600) {
    const uint16_t pos = demo::sngcnt.load();
    odd_or_out_of_range |= pos % 2 != 0 || pos > 510;
  }
  demo::stopsong();
  const std::size_t stopped_at = writes.size();
  const uint32_t removal = timer.ticks_since_install();
  while (timer.ticks() < 700) std::this_thread::yield();
  stop.store(true);
  device.join();
  EXPECT_FALSE(odd_or_out_of_range);
  ASSERT_GE(stopped_at, 105u + 7u);
  EXPECT_EQ(writes.size(), stopped_at);  // nothing after the release
  for (int v = 1; v <= 7; ++v) {
    const Seen& w = writes[stopped_at - 8 + static_cast<std::size_t>(v)];
    EXPECT_EQ(w.reg, 0xB0 + v);
    EXPECT_EQ(w.val, 0x11);
    EXPECT_EQ(w.since, removal);
  }
  // Every step's writes carry the step's tick, a multiple of 4, and came before the release.
  for (std::size_t i = 105; i < stopped_at - 7; ++i) ASSERT_EQ(writes[i].since % 4, 0u) << i;
}

class CoreTest : public EngineTest, public ::testing::WithParamInterface<OplCore> {};

TEST_P(CoreTest, NotesSoundAndWaveformsFollowRegister1Bit5) {
  // One engine at a time: Ken's core keeps its state in globals.
  const auto play = [this](bool waveforms, uint8_t wave) {
    AudioEngine e(GetParam(), waveforms, timer);
    strike(e, wave);
    return pull(e, 4410);
  };
  const std::vector<int16_t> sine = play(true, 0);
  const std::vector<int16_t> half_sine = play(true, 1);
  const std::vector<int16_t> gated = play(false, 1);
  EXPECT_GT(peak(sine), 1000);
  EXPECT_NE(half_sine, sine);
  EXPECT_EQ(gated, sine);  // waveform selection off: every operator plays a sine
}

TEST_P(CoreTest, TheOutputStageTakesTheChipsOffsetOff) {
  // A held note on |sine|, a one-sided waveform: the chip's own output sits well off zero.
  // The mean of the second half second, in full scale.
  const auto mean = [](const std::vector<int16_t>& s) {
    const std::size_t from = s.size() / 2;
    double sum = 0;
    for (std::size_t i = from; i < s.size(); ++i) sum += s[i];
    return sum / static_cast<double>(s.size() - from) / 32768.0;
  };
  std::vector<int16_t> chip_out(kRate * 2);
  {
    plat::OplChip chip(GetParam(), kRate);  // one chip at a time: Ken's core keeps global state
    chip.write(0x01, 0x20);
    strike(chip, 2, 4, 0x21);
    chip.generate(chip_out.data(), kRate);
  }
  EXPECT_GT(mean(chip_out), 0.005);
  AudioEngine e(GetParam(), true, timer);
  strike(e, 2, 4, 0x21);
  const std::vector<int16_t> out = pull(e, kRate);
  EXPECT_GT(peak(out), 1000);
  EXPECT_LT(std::fabs(mean(out)), 0.001);
}

INSTANTIATE_TEST_SUITE_P(Cores, CoreTest,
                         ::testing::Values(OplCore::nuked, OplCore::woody, OplCore::mame, OplCore::ken),
                         [](const auto& info) { return std::string(plat::opl_core_name(info.param)); });

TEST(OplCoreNames, RoundTrip) {
  for (const char* name : {"nuked", "woody", "mame", "ken"}) {
    OplCore c = OplCore::nuked;
    ASSERT_TRUE(plat::opl_core_from_name(name, c));
    EXPECT_STREQ(plat::opl_core_name(c), name);
  }
  OplCore c = OplCore::woody;
  EXPECT_FALSE(plat::opl_core_from_name("opl3", c));
}

TEST(WavWriter, WritesPcmWithItsSizesAndReportsWhatItCannotCreate) {
  const std::string path = temp_path("writer.wav");
  plat::WavWriter wav;
  std::string error;
  ASSERT_TRUE(wav.open(path, 44100, 2, error)) << error;
  const int16_t frames[] = {1, -1, 0x1234, -32768, 32767, 0};
  wav.append(frames, 3);
  EXPECT_FALSE(std::filesystem::exists(path));  // only the temporary file until it is complete
  ASSERT_TRUE(wav.commit());
  const std::vector<uint8_t> b = read_bytes(path);
  std::filesystem::remove(path);
  ASSERT_EQ(b.size(), 44u + 12u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(le32(b, 4), 36u + 12u);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(le32(b, 20), 0x00020001u);  // PCM, two channels
  EXPECT_EQ(le32(b, 24), 44100u);
  EXPECT_EQ(le32(b, 28), 44100u * 4);
  EXPECT_EQ(le32(b, 32), 0x00100004u);  // 4-byte frames of 16-bit samples
  EXPECT_EQ(le32(b, 40), 12u);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 44, b.end()),
            (std::vector<uint8_t>{0x01, 0x00, 0xFF, 0xFF, 0x34, 0x12, 0x00, 0x80, 0xFF, 0x7F, 0x00, 0x00}));

  plat::WavWriter bad;
  EXPECT_FALSE(bad.open("/nonexistent-dir/x.wav", 44100, 2, error));
  EXPECT_NE(error.find("cannot create /nonexistent-dir/x.wav"), std::string::npos) << error;
}

TEST(TimerThread, TicksAtTheStandardRateUntilStopped) {
  plat::pc().reset();
  plat::Timer& timer = plat::pc().machine.timer;
  const auto start = std::chrono::steady_clock::now();
  {
    plat::TimerThread clock(timer);
    while (timer.ticks() < 3 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    clock.stop();
  }
  const uint64_t ticks = timer.ticks();
  EXPECT_GE(ticks, 3u);
  // Tick 3 falls at 165 ms; it cannot have come sooner.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(164));
  // A fixed wait is right here: it checks that nothing happens, for more than two ticks' time.
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_EQ(timer.ticks(), ticks);
}

// Stopped (SIGSTOP, then SIGCONT) or starved for seconds, the thread must not race through the
// missed ticks on waking: that would play seconds of the song in an instant.
TEST(TimerThread, AfterAStallGoesOnFromThenInsteadOfRushingTheMissedTicks) {
  using Clock = std::chrono::steady_clock;
  plat::Timer timer;
  std::vector<Clock::time_point> times;  // written inside the ticks, read once the thread is gone
  {
    std::lock_guard<std::mutex> hold(timer.lock());
    timer.before_tick = [&times](uint64_t) { times.push_back(Clock::now()); };
  }
  plat::TimerThread clock(timer);
  const auto give_up = Clock::now() + std::chrono::seconds(10);
  while (timer.ticks() < 1 && Clock::now() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  uint64_t stalled_at = 0;
  {
    // The stall: the next tick waits for the timer's lock as long as this holds it. A fixed time
    // is the point here: it is the stall's length, 11 ticks' worth.
    std::lock_guard<std::mutex> hold(timer.lock());
    stalled_at = timer.ticks();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
  }
  while (timer.ticks() < stalled_at + 6 && Clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  clock.stop();
  ASSERT_GE(times.size(), stalled_at + 6) << "the thread stopped ticking";
  // After the held-up tick, at most the next few come at once (a late thread catches up a little);
  // the rest come at the standard rate again.
  const Clock::time_point woke = times[stalled_at];
  const auto burst = std::count_if(times.begin() + static_cast<long>(stalled_at), times.end(),
                                   [woke](Clock::time_point t) { return t - woke < std::chrono::milliseconds(30); });
  EXPECT_LE(burst, 2) << "the missed ticks were rushed through";
}

namespace {

// One in-process run of the player; the machine and the demo are left fresh afterwards.
int run_player(std::vector<const char*> args) {
  args.insert(args.begin(), "flamecube");
  app::Options o;
  EXPECT_EQ(app::parse_options(static_cast<int>(args.size()), args.data(), o), "");
  const int status = app::run(o);
  return status;
}

// "<tick> <reg> <val>": a decimal count without leading zeros, two lowercase hex digits twice.
bool log_line(const std::string& l) {
  const auto sp = l.find(' ');
  if (sp == std::string::npos || sp == 0 || (l[0] == '0' && sp > 1) || l.size() != sp + 6) return false;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const auto hex = [&digit](char c) { return digit(c) || (c >= 'a' && c <= 'f'); };
  return std::all_of(l.begin(), l.begin() + static_cast<long>(sp), digit) && hex(l[sp + 1]) && hex(l[sp + 2]) &&
         l[sp + 3] == ' ' && hex(l[sp + 4]) && hex(l[sp + 5]);
}

void fresh_machine() {
  plat::pc().reset();
  demo::reset_state();
}

}  // namespace

TEST(HeadlessMusic, OplLogIsTheSameOnEveryRun) {
  const std::string logs[] = {temp_path("run1.opllog"), temp_path("run2.opllog")};
  for (const std::string& log : logs) {
    const std::string command =
        std::string("'") + FLAMECUBE_BINARY + "' --headless --seed 5 --opl-log '" + log + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  const std::vector<std::string> first = read_lines(logs[0]);
  const std::vector<std::string> second = read_lines(logs[1]);
  for (const std::string& log : logs) std::filesystem::remove(log);
  EXPECT_EQ(first, second);

  // The set-up at tick 0, steps every 4 ticks from tick 4, the release at the count of the removal.
  ASSERT_GT(first.size(), 105u + 7u);
  for (const std::string& l : first) ASSERT_TRUE(log_line(l)) << l;
  EXPECT_EQ(first[0], "0 21 01");
  EXPECT_EQ(first[104], "0 94 cc");  // voice 7: sustain 12, release 12
  EXPECT_EQ(first[105], "4 b1 11");
  const std::string stop_tick = first.back().substr(0, first.back().find(' '));
  for (int v = 1; v <= 7; ++v) EXPECT_EQ(first[first.size() - 8 + v], stop_tick + " b" + std::to_string(v) + " 11");
  EXPECT_EQ(std::count_if(first.begin(), first.end(), [](const std::string& l) { return l.find(" 01 ") != l.npos; }),
            0);
}

TEST(HeadlessMusic, WavHoldsTheRunsSoundForItsVirtualTimeAndTheTail) {
  const std::string wav = temp_path("run.wav");
  fresh_machine();
  ASSERT_EQ(run_player({"--headless", "--seed", "5", "--scene", "object", "--fps", "1000", "--scancode", "wait:0:1",
                        "--wav", wav.c_str()}),
            0);
  const uint64_t ticks = plat::pc().machine.timer.ticks();
  fresh_machine();
  const std::vector<uint8_t> b = read_bytes(wav);
  std::filesystem::remove(wav);
  ASSERT_GE(b.size(), 44u);
  const uint64_t frames = le32(b, 40) / 4;
  ASSERT_EQ(b.size(), 44u + frames * 4);
  // 2340 frames at 1000 fps: 2.34 s of virtual time, then at most the longest release tail.
  EXPECT_EQ(ticks, 42u);
  const uint64_t music = AudioEngine::tick_position(ticks, kRate);
  EXPECT_GE(frames, music);
  EXPECT_LE(frames, music + kTailFrames);

  double energy = 0;
  for (uint64_t i = 0; i < music * 2; ++i) {
    const auto s = static_cast<int16_t>(b[44 + 2 * i] | b[45 + 2 * i] << 8);
    energy += static_cast<double>(s) * s;
  }
  EXPECT_GT(std::sqrt(energy / static_cast<double>(music * 2)), 500.0);  // not silent
}

TEST(HeadlessMusic, SongOptionsCheckTheirFilesBeforeAnythingRuns) {
  const std::string exported = temp_path("export.sng");
  fresh_machine();
  EXPECT_EQ(run_player({"--export-song", exported.c_str()}), 0);
  const std::vector<uint8_t> bytes = read_bytes(exported);
  EXPECT_EQ(bytes, std::vector<uint8_t>(demo::tune, demo::tune + demo::kSongBytes));
  EXPECT_EQ(run_player({"--export-song", "/nonexistent-dir/x.sng"}), 2);

  // A usable file plays; an unusable one ends the run with status 2 and one line, before set-up.
  const std::string log = temp_path("song.framelog");
  EXPECT_EQ(run_player({"--headless", "--scene", "none", "--song", exported.c_str()}), 0);
  fresh_machine();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run_player({"--headless", "--song", "/nonexistent-dir/x.sng", "--frame-log", log.c_str()}), 2);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("/nonexistent-dir/x.sng"), std::string::npos) << err;
  EXPECT_EQ(plat::pc().machine.memory.allocations(), 0);
  EXPECT_FALSE(std::filesystem::exists(log));
  std::filesystem::remove(exported);
  fresh_machine();
}
