// Tests of whole runs of the player in the window backend, in this process, with SDL's dummy video
// and audio drivers: a closed window, a signal and Escape in the credits end them cleanly; and the
// headless run's answer to a stop request.
#include <SDL.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "app/run.h"
#include "app/setup/options.h"
#include "demo/scenes.h"
#include "platform/audio/engine.h"
#include "platform/common/pc.h"
#include "platform/common/stop.h"
#include "platform/headless/headless.h"
#include "support/files.h"

namespace {

using testing_support::read_file;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

void use_dummy_drivers() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}
TEST(HeadlessStop, ASignalsRequestEndsTheHeadlessRunToo) {
  plat::clear_stop();
  plat::Timer timer;
  plat::HeadlessHost headless(35, timer);
  plat::request_stop(plat::kStatusTerminated);
  plat::request_stop(plat::kStatusInterrupted);  // the first request wins
  try {
    headless.frame_shown();
    FAIL() << "the frame went on";
  } catch (const plat::Exit& e) {
    EXPECT_EQ(e.status, 143);
  }
  EXPECT_THROW(headless.idle(), plat::Exit);
  plat::clear_stop();
}

// In-process runs of the player in the dummy window.
class WindowRunTest : public ::testing::Test {
 protected:
  void SetUp() override { use_dummy_drivers(); }
  void TearDown() override {
    plat::clear_stop();
    plat::pc().reset();
  }
};

TEST_F(WindowRunTest, ClosingTheWindowMidSceneEndsCleanlyAndAtOnce) {
  app::Options o;
  o.scene = "object";
  o.scale = 1;
  o.seeded = true;
  o.seed = 7;
  int frames = 0;
  Clock::time_point closed{};
  app::RunObservers observers;
  observers.presented = [&](Clock::time_point) {
    if (++frames != 30) return;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    closed = Clock::now();
  };
  const int live = plat::pc().machine.memory.live();
  EXPECT_EQ(app::run(o, observers), 0);
  const auto took = Clock::now() - closed;
  EXPECT_EQ(frames, 30);  // no frame went to the window after it closed
  EXPECT_LT(took, 2s);    // at once rather than at the scene's end; loose for loaded, sanitized runs
  EXPECT_FALSE(plat::pc().machine.timer.installed());
  EXPECT_EQ(plat::pc().machine.memory.live(), live) << "buffers left allocated";
}

// Standard output for one test: a pipe or a terminal in place of descriptor 1, whose other end a
// thread drains; what came through it once it is put back.
class StandardOutputThrough {
 public:
  explicit StandardOutputThrough(bool terminal) {
    int ends[2] = {-1, -1};
    if (terminal) {
      EXPECT_EQ(::openpty(&ends[0], &ends[1], nullptr, nullptr, nullptr), 0);
    } else {
      EXPECT_EQ(::pipe(ends), 0);
    }
    std::fflush(stdout);
    saved_ = ::dup(STDOUT_FILENO);
    ::dup2(ends[1], STDOUT_FILENO);
    ::close(ends[1]);
    reader_ = std::thread([this, fd = ends[0]] {
      char buffer[4096];
      for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text_.append(buffer, static_cast<std::size_t>(n));
      ::close(fd);  // the end: no writer left (a terminal then says EIO)
    });
  }
  std::string finish() {
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    reader_.join();
    return text_;
  }

 private:
  int saved_ = -1;
  std::thread reader_;
  std::string text_;
};

TEST_F(WindowRunTest, SigtermInTheFinalWaitEndsWith143AndPrintsTheCredits) {
  // Wherever standard output goes: a stop gives way only where a write would wait.
  for (const char* where : {"file", "pipe", "terminal"}) {
    SCOPED_TRACE(where);
    app::Options o;
    o.scene = "object";
    o.scale = 1;
    o.fps = 200;  // the song is well past its first step when the wait begins
    o.seeded = true;
    o.scancodes = {{plat::kStageObject, 0, 1}, {plat::kStageWait, 0, 0x39}};  // a short scene; the wait ignores the key
    std::atomic<bool> done{false};
    std::thread signaller([&done] {
      while (!done.load() && plat::pc().run.wait_start_tick() < 0) std::this_thread::sleep_for(1ms);
      if (!done.load()) std::raise(SIGTERM);
    });
    const std::string kind = where;
    std::optional<StandardOutputThrough> through;
    if (kind == "file") {
      testing::internal::CaptureStdout();
    } else {
      through.emplace(kind == "terminal");
    }
    testing::internal::CaptureStderr();
    const auto start = Clock::now();
    const int status = app::run(o);
    done.store(true);
    signaller.join();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = through ? through->finish() : testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 143);
    EXPECT_LT(Clock::now() - start, 10s) << "the wait ran out by itself";
    EXPECT_NE(out.find("Greets to every one we know"), std::string::npos) << out;  // in colour on a terminal
    EXPECT_EQ(err, "");
    EXPECT_FALSE(plat::pc().machine.timer.installed());
    plat::clear_stop();
    plat::pc().reset();
  }
}

TEST_F(WindowRunTest, EscapeInTheCreditsRingsOutBrieflyAndClosesWhileTheWavGetsTheWholeTail) {
  const std::string wav = (fs::path(::testing::TempDir()) / "flamecube_ring_out.wav").string();
  app::Options o;
  o.scene = "object";
  o.scale = 1;
  o.fps = 200;
  o.seeded = true;
  o.scancodes = {{plat::kStageObject, 0, 1}};  // a short scene; Escape is still down when the wait begins
  o.wav = wav;
  // The moment the music stops (the handler goes) and the tick count then.
  std::atomic<bool> done{false};
  std::atomic<uint64_t> stop_ticks{0};
  Clock::time_point stopped{};
  std::thread watcher([&] {
    plat::Timer& timer = plat::pc().machine.timer;
    while (!done.load() && !timer.installed()) std::this_thread::sleep_for(100us);
    while (!done.load() && timer.installed()) std::this_thread::sleep_for(100us);
    stopped = Clock::now();
    stop_ticks.store(timer.ticks());
  });
  testing::internal::CaptureStdout();
  const int status = app::run(o);
  const Clock::time_point closed = Clock::now();
  done.store(true);
  watcher.join();
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(status, 0);
  // The released notes ring for a moment, under a fade, then the window goes: not after the files'
  // whole tail of up to 8 s, though that tail is rendered on the way out. The upper bound is loose
  // so that a loaded, sanitized run passes too.
  EXPECT_GT(closed - stopped, 200ms);
  EXPECT_LT(closed - stopped, 4s);

  const std::string b = read_file(wav);
  fs::remove(wav);
  ASSERT_GT(b.size(), 44u);
  const std::size_t frames = (b.size() - 44) / 4;
  const uint64_t music = plat::AudioEngine::tick_position(stop_ticks.load(), plat::AudioEngine::kRate);
  EXPECT_GT(frames, music + plat::AudioEngine::kRate);  // seconds of tail, rendered after the window closed
  int last = 0;
  for (std::size_t i = b.size() - 4 * plat::AudioEngine::kRate / 20; i + 1 < b.size(); i += 2)
    last = std::max(last, std::abs(int{static_cast<int16_t>(static_cast<uint8_t>(b[i]) | b[i + 1] << 8)}));
  EXPECT_LE(last, plat::AudioEngine::kQuietLevel);
}

}  // namespace
