// Tests of the window backend with SDL's dummy video and audio drivers: keys, screenshots, the picture
// in the window, the credits screen, whole runs, and the run's end on a closed window or a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/options.h"
#include "app/run.h"
#include "app/window.h"
#include "demo/scenes.h"
#include "platform/audio/engine.h"
#include "platform/capture/png.h"
#include "platform/common/rgb.h"
#include "platform/common/stop.h"
#include "platform/headless/headless.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/sdl_host.h"
#include "support/fake_host.h"
#include "support/files.h"
#include "support/png_files.h"

extern char** environ;

namespace {

using testing_support::read_bytes;
using testing_support::read_file;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using testing_support::read_rgb_png;

constexpr char kCreditsReference[] = FLAMECUBE_SOURCE_DIR "/tests/data/credits-text.png";

void use_dummy_drivers() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

uint32_t xrgb(const uint8_t* rgb) {
  return 0xFF000000u | static_cast<uint32_t>(rgb[0]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 | rgb[2];
}

// The PNG colour type byte of a file's header (3 indexed, 2 RGB), or -1.
int png_colour_type(const fs::path& path) {
  const std::vector<uint8_t> bytes = read_bytes(path.string());
  return bytes.size() > 25 ? bytes[25] : -1;
}

// A window host on a fresh machine.
class SdlHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    use_dummy_drivers();
    plat::pc().reset();
    plat::clear_stop();
    demo::reset_state();
  }
  void TearDown() override {
    plat::pc().host = nullptr;
    host.reset();
    plat::clear_stop();
    plat::pc().reset();
  }
  void open(int scale) {
    plat::WindowOptions options;
    options.fps = 0;
    options.display.scale = scale;
    std::string error;
    host = plat::SdlHost::open(options, plat::pc().machine, plat::pc().run, error);
    ASSERT_NE(host, nullptr) << error;
    plat::pc().host = host.get();
  }
  void key(SDL_Scancode code, bool down, uint16_t mod = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    e.key.keysym.mod = mod;
    host->handle(e);
  }
  uint8_t port() const { return plat::pc().machine.keyboard.port(); }

  std::unique_ptr<plat::SdlHost> host;
};

TEST_F(SdlHostTest, KeysReachThePortButThePlayersKeysDoNot) {
  open(1);
  key(SDL_SCANCODE_A, true);
  EXPECT_EQ(port(), 0x1E);
  key(SDL_SCANCODE_A, false);
  EXPECT_EQ(port(), 0x9E);
  key(SDL_SCANCODE_ESCAPE, true);
  EXPECT_EQ(port(), 1);

  key(SDL_SCANCODE_P, true);
  EXPECT_TRUE(host->paused());
  key(SDL_SCANCODE_P, false);
  key(SDL_SCANCODE_P, true);
  key(SDL_SCANCODE_P, false);
  EXPECT_FALSE(host->paused());
  key(SDL_SCANCODE_TAB, true);
  key(SDL_SCANCODE_TAB, false);
  EXPECT_TRUE(host->overlay_shown());
  key(SDL_SCANCODE_F11, true);
  key(SDL_SCANCODE_F11, false);
  key(SDL_SCANCODE_RETURN, true, KMOD_LALT);
  key(SDL_SCANCODE_RETURN, false);  // Alt already up: the release still belongs to the player
  EXPECT_EQ(port(), 1) << "a player key reached the port";

  key(SDL_SCANCODE_ESCAPE, false);
  EXPECT_EQ(port(), 129);
  key(SDL_SCANCODE_RETURN, true);
  EXPECT_EQ(port(), 0x1C);
}

TEST_F(SdlHostTest, F12SavesNumberedScreenshotsOfEitherMode) {
  open(1);
  const fs::path dir = fs::path(::testing::TempDir()) / "flamecube_shots";
  fs::remove_all(dir);
  fs::create_directories(dir);
  host->screenshot_dir = dir.string();
  plat::set_video_mode(plat::kModeGraphics);
  key(SDL_SCANCODE_F12, true);
  key(SDL_SCANCODE_F12, false);
  key(SDL_SCANCODE_F12, true);
  key(SDL_SCANCODE_F12, false);
  plat::set_video_mode(plat::kModeText);
  plat::text_write("credits");
  key(SDL_SCANCODE_F12, true);
  EXPECT_EQ(png_colour_type(dir / "flamecube-0001.png"), 3);  // the indexed picture
  EXPECT_EQ(png_colour_type(dir / "flamecube-0002.png"), 3);
  EXPECT_EQ(png_colour_type(dir / "flamecube-0003.png"), 2);  // the text screen in true colour
  int w = 0;
  int h = 0;
  EXPECT_FALSE(read_rgb_png((dir / "flamecube-0003.png").string(), w, h).empty());
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 400);
  fs::remove_all(dir);
}

// A frame whose every pixel tells where it came from, through a palette of distinct colours.
void paint_test_frame() {
  plat::set_video_mode(plat::kModeGraphics);
  plat::outp(plat::kDacWriteIndex, 0);
  for (int i = 0; i < 256; ++i) {
    plat::outp(plat::kDacData, static_cast<uint8_t>(i & 63));
    plat::outp(plat::kDacData, static_cast<uint8_t>((i >> 2) & 63));
    plat::outp(plat::kDacData, static_cast<uint8_t>(63 - (i & 63)));
  }
  uint8_t* vram = plat::frame_memory();
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) vram[320 * y + x] = static_cast<uint8_t>(x * 3 + y * 7);
}

// Checks that `shown` holds the frame at 5 by 6 pixels per pixel from column `left`, black elsewhere.
void expect_frame_at_5_by_6(const std::vector<uint32_t>& shown, plat::Size size, int left) {
  std::vector<uint8_t> rgb(320 * 200 * 3);
  plat::graphics_to_rgb(plat::pc().machine.video, rgb.data());
  int wrong = 0;
  for (int y = 0; y < size.h; ++y)
    for (int x = 0; x < size.w; ++x) {
      const int px = x - left;
      const uint32_t want = px < 0 || px >= 1600 ? 0xFF000000u : xrgb(&rgb[3 * (320 * (y / 6) + px / 5)]);
      if ((shown[static_cast<std::size_t>(y * size.w + x)] | 0xFF000000u) != want && ++wrong <= 5)
        ADD_FAILURE() << "pixel " << x << "," << y;
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(SdlHostTest, FramesFillTheWindowAtFourThirdsWithSharpPixels) {
  open(5);  // 1600 by 1200: each pixel exactly 5 wide and 6 tall
  paint_test_frame();
  std::vector<uint32_t> shown;
  plat::Size size;
  ASSERT_TRUE(host->snapshot(shown, size));
  ASSERT_EQ(size, (plat::Size{1600, 1200}));
  expect_frame_at_5_by_6(shown, size, 0);

  // A wider window: the same picture between black bars.
  SDL_SetWindowSize(host->display().window(), 2000, 1200);
  host->pump();
  ASSERT_TRUE(host->snapshot(shown, size));
  ASSERT_EQ(size, (plat::Size{2000, 1200}));
  expect_frame_at_5_by_6(shown, size, 200);
}

// The credits exactly as the program leaves them, from a run with no scenes.
void write_credits() {
  testing_support::FakeHost fake;
  plat::Host* window = plat::pc().host;
  plat::pc().host = &fake;
  plat::pc().hooks.stdout_sink = [](const char*) {};
  demo::runopts.picture = false;
  demo::runopts.object = false;
  demo::main();
  plat::pc().host = window;
}

TEST_F(SdlHostTest, CreditsLookLikeTheRecordedTextScreen) {
  write_credits();
  plat::pc().machine.text.set_cursor_shape(0);  // as in the final wait
  std::vector<uint8_t> rgb(640 * 400 * 3);
  plat::text_to_rgb(plat::pc().machine.text, true, rgb.data());
  if (std::getenv("FLAMECUBE_RECORD") != nullptr) {
    std::string error;
    ASSERT_TRUE(plat::write_rgb_png(kCreditsReference, rgb.data(), 640, 400, error)) << error;
    GTEST_SKIP() << "recorded " << kCreditsReference;
  }
  int w = 0;
  int h = 0;
  const std::vector<uint8_t> want = read_rgb_png(kCreditsReference, w, h);
  ASSERT_EQ(w, 640) << "record it with FLAMECUBE_RECORD=1";
  ASSERT_EQ(h, 400);
  ASSERT_EQ(rgb, want);

  // Shape 2 adds the underline cursor, in the credits' red, on rows 14 and 15 of row 6, column 54.
  plat::pc().machine.text.set_cursor_shape(2);
  plat::text_to_rgb(plat::pc().machine.text, true, rgb.data());
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) {
      const std::size_t i = 3 * static_cast<std::size_t>(640 * y + x);
      const bool cursor = x / 8 == 53 && y / 16 == 5 && y % 16 >= 14;
      const uint8_t red[3] = {170, 0, 0};
      ASSERT_EQ(xrgb(&rgb[i]), cursor ? xrgb(red) : xrgb(&want[i])) << x << "," << y;
    }

  // The window shows the same screen at 4:3: 3200 by 2400 is exactly 5 by 6 pixels per pixel.
  plat::pc().machine.text.set_cursor_shape(0);
  open(10);
  host->mode_set(plat::kModeText);
  std::vector<uint32_t> shown;
  plat::Size size;
  ASSERT_TRUE(host->snapshot(shown, size));
  ASSERT_EQ(size, (plat::Size{3200, 2400}));
  int wrong = 0;
  for (int y = 0; y < size.h; ++y)
    for (int x = 0; x < size.w; ++x)
      if ((shown[static_cast<std::size_t>(y * size.w + x)] | 0xFF000000u) !=
              xrgb(&want[3 * static_cast<std::size_t>(640 * (y / 6) + x / 5)]) &&
          ++wrong <= 5)
        ADD_FAILURE() << "window pixel " << x << "," << y;
  EXPECT_EQ(wrong, 0);
}

TEST_F(SdlHostTest, OverlayIsDrawnOverTheWindowNeverIntoTheFrame) {
  open(3);
  plat::set_video_mode(plat::kModeGraphics);  // a black frame
  std::vector<uint8_t> frame(plat::frame_memory(), plat::frame_memory() + 65536);
  key(SDL_SCANCODE_TAB, true);
  key(SDL_SCANCODE_TAB, false);
  std::vector<uint32_t> shown;
  plat::Size size;
  ASSERT_TRUE(host->snapshot(shown, size));
  int lit_in_panel = 0;
  int lit_elsewhere = 0;
  for (int y = 0; y < size.h; ++y)
    for (int x = 0; x < size.w; ++x) {
      if ((shown[static_cast<std::size_t>(y * size.w + x)] & 0xFFFFFF) == 0) continue;
      (x < size.w / 2 && y < 48 ? lit_in_panel : lit_elsewhere)++;
    }
  EXPECT_GT(lit_in_panel, 100);
  EXPECT_EQ(lit_elsewhere, 0);
  EXPECT_TRUE(std::equal(frame.begin(), frame.end(), plat::frame_memory()));
}

TEST_F(SdlHostTest, PauseHoldsTheFramesAndTheMusicsClock) {
  open(1);
  plat::AudioEngine engine(plat::OplCore::mame, true, plat::pc().machine.timer);
  std::string error;
  ASSERT_TRUE(host->start_audio(engine, error)) << error;
  plat::Timer& timer = plat::pc().machine.timer;
  const auto started = Clock::now();
  while (timer.ticks() < 2 && Clock::now() - started < 2s) std::this_thread::sleep_for(5ms);
  ASSERT_GE(timer.ticks(), 2u) << "the audio device does not run";

  const auto push_p = [] {
    for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event e{};
      e.type = type;
      e.key.keysym.scancode = SDL_SCANCODE_P;
      SDL_PushEvent(&e);
    }
  };
  push_p();
  uint64_t early = 0;
  uint64_t late = 0;
  std::thread resume([&] {
    std::this_thread::sleep_for(100ms);
    early = timer.ticks();
    std::this_thread::sleep_for(300ms);  // more than five ticks' time
    late = timer.ticks();
    push_p();
  });
  const auto held = Clock::now();
  host->frame_shown();  // returns once P is pressed again
  const auto paused_for = Clock::now() - held;
  resume.join();
  EXPECT_GE(paused_for, 400ms);
  EXPECT_FALSE(host->paused());
  EXPECT_EQ(early, late) << "ticks ran while paused";
  const uint64_t resumed = timer.ticks();
  const auto again = Clock::now();
  while (timer.ticks() == resumed && Clock::now() - again < 2s) std::this_thread::sleep_for(5ms);
  EXPECT_GT(timer.ticks(), resumed) << "the music did not resume";
  host->close();  // the device stops before the engine goes
}

TEST_F(SdlHostTest, ClosingTheWindowEndsTheRunAtTheNextFrameOrIdle) {
  open(1);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  try {
    host->frame_shown();
    FAIL() << "the frame went on";
  } catch (const plat::Exit& e) {
    EXPECT_EQ(e.status, 0);
  }
  EXPECT_THROW(host->idle(), plat::Exit);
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

TEST_F(WindowRunTest, SigtermInTheFinalWaitEndsWith143AndPrintsTheCredits) {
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
  testing::internal::CaptureStdout();
  const auto start = Clock::now();
  const int status = app::run(o);
  done.store(true);
  signaller.join();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 143);
  EXPECT_LT(Clock::now() - start, 10s) << "the wait ran out by itself";
  EXPECT_NE(out.find("coded by MELB & QAN."), std::string::npos) << out;
  EXPECT_FALSE(plat::pc().machine.timer.installed());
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

// The player binary in the dummy window, as a child process.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::string& out) {
    std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    for (char** e = environ; *e != nullptr; ++e)
      if (std::string(*e).rfind("SDL_", 0) != 0) env.emplace_back(*e);
    std::vector<std::string> argv = {FLAMECUBE_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, (out + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::vector<char*> a = pointers(argv);
    const std::vector<char*> e = pointers(env);
    if (posix_spawn(&pid_, FLAMECUBE_BINARY, &files, nullptr, a.data(), e.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&files);
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      wait();
    }
  }
  bool started() const { return pid_ > 0; }
  void signal(int sig) const { kill(pid_, sig); }
  // The exit status, or -1 when the child did not exit normally.
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  static std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    p.reserve(strings.size() + 1);
    for (std::string& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
  }
  pid_t pid_ = -1;
};

TEST(WindowProcess, ShowsTheSameFramesAsHeadlessAndExitsZero) {
  const std::string dir = ::testing::TempDir();
  const std::vector<std::string> common = {"--scene", "object", "--scancode", "object:100:1", "--fps",
                                           "0",       "--seed", "1",          "--mute"};
  auto with = [&common](std::vector<std::string> extra) {
    extra.insert(extra.begin(), common.begin(), common.end());
    return extra;
  };
  Child window(with({"--frame-log", dir + "window.framelog"}), dir + "window.out");
  ASSERT_TRUE(window.started());
  EXPECT_EQ(window.wait(), 0);
  EXPECT_EQ(read_file(dir + "window.out.err").find("headless"), std::string::npos) << "no window was opened";
  Child headless(with({"--headless", "--frame-log", dir + "headless.framelog"}), dir + "headless.out");
  ASSERT_TRUE(headless.started());
  EXPECT_EQ(headless.wait(), 0);
  const std::string shown = read_file(dir + "window.framelog");
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 180);
  EXPECT_EQ(shown, read_file(dir + "headless.framelog"));
  EXPECT_EQ(read_file(dir + "window.out"), read_file(dir + "headless.out"));  // the credits
}

TEST(WindowProcess, SignalsMidSceneEndTheRunAtOnce) {
  struct Case {
    int sig;
    int status;
  };
  for (const Case c : {Case{SIGTERM, 143}, Case{SIGINT, 130}}) {
    const std::string out = ::testing::TempDir() + "signalled.out";
    Child child({"--scene", "object", "--scale", "1", "--seed", "3"}, out);
    ASSERT_TRUE(child.started());
    std::this_thread::sleep_for(1s);  // well inside the 67 s scene
    const auto sent = Clock::now();
    child.signal(c.sig);
    EXPECT_EQ(child.wait(), c.status) << read_file(out + ".err");
    // Not a timing check: the run must not play on to the scene's end (a minute away); the bound is
    // loose enough for a loaded machine under the sanitizers. The latency itself is a benchmark's.
    EXPECT_LT(Clock::now() - sent, 5s);
    EXPECT_EQ(read_file(out), "");  // the credits were not reached
  }
}

}  // namespace
