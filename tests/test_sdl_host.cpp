// Tests of the window backend with SDL's dummy video and audio drivers: keys, screenshots, the picture
// in the window, the credits screen, the panels, pause, and the run's end on a closed window.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/window.h"
#include "demo/scenes.h"
#include "platform/audio/engine.h"
#include "platform/capture/png.h"
#include "platform/common/rgb.h"
#include "platform/common/stop.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/sdl_host.h"
#include "support/fake_host.h"
#include "support/files.h"
#include "support/png_files.h"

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
  // The window at `scale`, without the first seconds' hint unless `options` ask for it.
  void open(int scale, plat::WindowOptions options = quiet()) {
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
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    e.key.keysym.mod = mod;
    host->handle(e);
  }
  uint8_t port() const { return plat::pc().machine.keyboard.port(); }
  // No hints, and the flat picture whatever the window's size (the CRT tests turn the look on).
  static plat::WindowOptions quiet() {
    plat::WindowOptions options;
    options.hints = false;
    options.display.crt = plat::crt::Mode::off;
    return options;
  }

  std::unique_ptr<plat::SdlHost> host;
};

TEST_F(SdlHostTest, KeysReachThePortButThePlayersKeysDoNot) {
  open(1);
  const auto read = [] { return plat::inp(plat::kKeyboardPort); };
  key(SDL_SCANCODE_A, true);
  key(SDL_SCANCODE_A, false);  // down and up within one pump
  EXPECT_EQ(read(), 0x1E);
  EXPECT_EQ(read(), 0x9E);
  EXPECT_EQ(read(), 0x9E);  // the last code stays
  key(SDL_SCANCODE_ESCAPE, true);
  EXPECT_EQ(read(), 1);

  for (const SDL_Scancode k : {SDL_SCANCODE_P, SDL_SCANCODE_P, SDL_SCANCODE_TAB, SDL_SCANCODE_F11, SDL_SCANCODE_F1,
                               SDL_SCANCODE_F1, SDL_SCANCODE_M, SDL_SCANCODE_M, SDL_SCANCODE_MINUS}) {
    key(k, true);
    key(k, false);
  }
  EXPECT_FALSE(host->paused());
  EXPECT_TRUE(host->overlay_shown());
  key(SDL_SCANCODE_RETURN, true, KMOD_LALT);
  key(SDL_SCANCODE_RETURN, false);  // Alt already up: the release still belongs to the player
  EXPECT_EQ(read(), 1) << "a player key reached the port";

  key(SDL_SCANCODE_ESCAPE, false);
  EXPECT_EQ(read(), 129);
  key(SDL_SCANCODE_RETURN, true);
  EXPECT_EQ(read(), 0x1C);
}

TEST_F(SdlHostTest, EveryCodeIsReadOnceAtLeastInOrderAndRepeatsAddNone) {
  open(1);
  const auto read = [] { return plat::inp(plat::kKeyboardPort); };
  key(SDL_SCANCODE_ESCAPE, true);
  SDL_Event repeat{};
  repeat.type = SDL_KEYDOWN;
  repeat.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
  repeat.key.repeat = 1;
  host->handle(repeat);
  key(SDL_SCANCODE_ESCAPE, false);
  key(SDL_SCANCODE_B, true);
  key(SDL_SCANCODE_B, false);
  EXPECT_EQ(plat::pc().machine.keyboard.port(), 0) << "looking is not reading";
  std::vector<int> seen(5);
  for (int& code : seen) code = read();
  EXPECT_EQ(seen, (std::vector<int>{1, 129, 0x30, 0xB0, 0xB0}));
  // While paused the keys wait; the run reads them once it goes on.
  key(SDL_SCANCODE_P, true);
  key(SDL_SCANCODE_ESCAPE, true);
  key(SDL_SCANCODE_ESCAPE, false);
  key(SDL_SCANCODE_P, false);
  EXPECT_TRUE(host->paused());
  SDL_Event resume[2] = {};
  for (int i = 0; i < 2; ++i) {
    resume[i].type = i == 0 ? SDL_KEYDOWN : SDL_KEYUP;
    resume[i].key.keysym.scancode = SDL_SCANCODE_P;
    resume[i].key.keysym.sym = SDLK_p;
    SDL_PushEvent(&resume[i]);
  }
  host->frame_shown();  // held until P again
  EXPECT_EQ(read(), 1);
  EXPECT_EQ(read(), 129);
  // A scripted key sets what the port reads from its frame on, whatever was waiting.
  key(SDL_SCANCODE_A, true);
  plat::pc().machine.keyboard.set(0x10);
  EXPECT_EQ(read(), 0x10);
  EXPECT_EQ(read(), 0x10);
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

// The PNG chunk `type` of a file, or "" when it has none.
std::string png_chunk(const fs::path& path, const std::string& type) {
  const std::string data = read_file(path.string());
  for (std::size_t at = 8; at + 12 <= data.size();) {
    const auto byte = [&](std::size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(data[i])); };
    const uint32_t n = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
    if (data.compare(at + 4, 4, type) == 0) return data.substr(at + 8, n);
    at += 12 + n;
  }
  return "";
}

TEST_F(SdlHostTest, F12SavesThePictureAtFourThirdsInThePicturesFolderUnderNewNames) {
  const fs::path dir = fs::path(::testing::TempDir()) / "flamecube_shots" / "Pictures";
  fs::remove_all(dir.parent_path());
  const std::string pictures = std::getenv("XDG_PICTURES_DIR");
  setenv("XDG_PICTURES_DIR", dir.c_str(), 1);  // not there yet: it is made
  open(1);
  paint_test_frame();
  testing::internal::CaptureStderr();
  for (int i = 0; i < 2; ++i) {
    key(SDL_SCANCODE_F12, true);
    key(SDL_SCANCODE_F12, false);
  }
  plat::set_video_mode(plat::kModeText);
  plat::text_write("credits");
  key(SDL_SCANCODE_F12, true);
  plat::set_video_mode(plat::kModeGraphics);  // each shot is the screen of its press, however late it is saved
  plat::pc().machine.video.memory()[0] ^= 0xFF;
  host->close();  // the shots still waiting are saved
  const std::string said = testing::internal::GetCapturedStderr();
  std::vector<fs::path> shots;
  for (const auto& entry : fs::directory_iterator(dir)) shots.push_back(entry.path());
  std::sort(shots.begin(), shots.end());
  ASSERT_EQ(shots.size(), 3u) << said;
  for (const fs::path& shot : shots) {
    EXPECT_EQ(shot.filename().string().rfind("flamecube-", 0), 0u) << shot;
    EXPECT_NE(said.find("screenshot saved to " + shot.string() + "\n"), std::string::npos) << said;
  }
  EXPECT_EQ(said.find("/./"), std::string::npos) << said;
  // Within one second the names differ by a number; which file is which follows from the order.
  const auto numbered = std::count_if(
      shots.begin(), shots.end(), [](const fs::path& p) { return p.stem().string().find("-2") != std::string::npos; });
  EXPECT_GE(numbered, 1);
  int graphics = 0;
  for (const fs::path& shot : shots) {
    ASSERT_EQ(png_colour_type(shot), 3) << shot;  // indexed, both modes
    EXPECT_EQ(png_chunk(shot, "pHYs"), "") << "square pixels need no shape";
    int w = 0;
    int h = 0;
    const std::vector<uint8_t> rgb = read_rgb_png(shot.string(), w, h);
    if (w == 3200) {
      EXPECT_EQ(h, 2400);  // the text screen, 5 by 6 per pixel too
      EXPECT_EQ(png_chunk(shot, "PLTE").size(), 16u * 3);
      continue;
    }
    ++graphics;
    ASSERT_EQ(w, 1600);
    ASSERT_EQ(h, 1200);
    plat::set_video_mode(plat::kModeGraphics);
    paint_test_frame();
    std::vector<uint8_t> want(320 * 200 * 3);
    plat::graphics_to_rgb(plat::pc().machine.video, want.data());
    int wrong = 0;
    for (int y = 0; y < 1200; ++y)
      for (int x = 0; x < 1600; ++x)
        if (std::memcmp(&rgb[3 * (1600 * y + x)], &want[3 * (320 * (y / 6) + x / 5)], 3) != 0) ++wrong;
    EXPECT_EQ(wrong, 0) << shot;
  }
  EXPECT_EQ(graphics, 2);
  setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
  fs::remove_all(dir.parent_path());
}

// A burst of F12 while the files cannot be written yet (the pictures folder's name is still to be
// read from a FIFO): every press and frame goes on at once, and once the folder is known every shot
// is saved, in the order taken, each said once.
TEST_F(SdlHostTest, ABurstOfScreenshotsNeverHoldsTheFramesAndEveryShotIsSaved) {
  const fs::path dir = testing_support::fresh_folder("shot_burst");
  const fs::path dirs = dir / "config" / "user-dirs.dirs";
  fs::create_directories(dirs.parent_path());
  ASSERT_EQ(::mkfifo(dirs.c_str(), 0600), 0);
  const std::string pictures = std::getenv("XDG_PICTURES_DIR");
  const std::string config = std::getenv("XDG_CONFIG_HOME");
  unsetenv("XDG_PICTURES_DIR");
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  open(1);
  paint_test_frame();
  // Gives the folder's name once the presses are over, or after a long while if they never end.
  std::mutex m;
  std::condition_variable cv;
  bool pressed = false;
  bool released_first = false;
  std::thread release([&] {
    std::unique_lock<std::mutex> lock(m);
    released_first = !cv.wait_for(lock, 30s, [&] { return pressed; });
    lock.unlock();
    const int fd = ::open(dirs.c_str(), O_WRONLY);
    const std::string line = "XDG_PICTURES_DIR=\"" + (dir / "shots").string() + "\"\n";
    std::ofstream(dir / "user-dirs.dirs") << line;
    fs::rename(dir / "user-dirs.dirs", dirs);  // later shots read a plain file
    if (fd >= 0) {
      EXPECT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
      ::close(fd);
    }
  });
  testing::internal::CaptureStderr();
  constexpr int kShots = 100;
  for (int i = 0; i < kShots; ++i) {
    key(SDL_SCANCODE_F12, true);
    key(SDL_SCANCODE_F12, false);
    if (i % 5 == 4) host->frame_shown();
  }
  {
    std::lock_guard<std::mutex> lock(m);
    pressed = true;
  }
  cv.notify_one();
  release.join();
  EXPECT_FALSE(released_first) << "the presses waited for the files";
  host->close();
  const std::vector<std::string> said = testing_support::split_lines(testing::internal::GetCapturedStderr());
  setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  const std::vector<std::string> names = testing_support::folder_names((dir / "shots").string());
  ASSERT_EQ(names.size(), static_cast<std::size_t>(kShots));
  ASSERT_EQ(said.size(), static_cast<std::size_t>(kShots));
  for (const std::string& line : said) {
    EXPECT_EQ(line.rfind("flamecube: screenshot saved to " + (dir / "shots").string() + "/flamecube-", 0), 0u) << line;
  }
  for (const std::string& name : names) EXPECT_EQ(png_colour_type(dir / "shots" / name), 3) << name;
  fs::remove_all(dir);
}

// From 3 rows a line the look is drawn by itself (auto), its picture 1200 rows tall; C cycles on,
// off and auto, saying each in the corner, and F12 saves what the window shows.
TEST_F(SdlHostTest, TheLookShowsFromThreeRowsALineAndCCyclesIt) {
  const fs::path dir = fs::path(::testing::TempDir()) / "flamecube_crt_shots";
  fs::remove_all(dir);
  fs::create_directories(dir);
  plat::WindowOptions options = quiet();
  options.display.crt = plat::crt::Mode::automatic;
  options.screenshot_dir = dir.string();
  open(5, options);  // 1600 by 1200
  paint_test_frame();
  host->frame_shown();
  EXPECT_EQ(host->display().crt_rows_shown(), 3);
  EXPECT_EQ(host->display().picture_rect(), (plat::Rect{0, 0, 1600, 1200}));
  const auto lines_differ = [&] {
    std::vector<uint32_t> shown;
    plat::Size size;
    EXPECT_TRUE(host->snapshot(shown, size));
    // A line's middle row against its top row, summed over the picture's middle.
    long middle = 0;
    long top = 0;
    for (int line = 150; line < 250; ++line)
      for (int x = 400; x < 1200; ++x) {
        const auto grey = [&](int y) {
          const uint32_t p = shown[static_cast<std::size_t>(y) * size.w + x];
          return static_cast<long>((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF));
        };
        middle += grey(3 * line + 1);
        top += grey(3 * line);
      }
    return middle > top * 11 / 10;
  };
  EXPECT_TRUE(lines_differ()) << "no lines to be seen";
  const auto cycle = [&](plat::crt::Mode want, const std::string& notice) {
    key(SDL_SCANCODE_C, true);
    key(SDL_SCANCODE_C, false);
    EXPECT_EQ(host->display().crt(), want);
    const std::vector<std::string> status = host->status_now(plat::SdlHost::Clock::now());
    EXPECT_NE(std::find(status.begin(), status.end(), notice), status.end()) << notice;
  };
  cycle(plat::crt::Mode::on, "CRT look on");
  key(SDL_SCANCODE_F12, true);  // with the look
  cycle(plat::crt::Mode::off, "CRT look off");
  host->frame_shown();
  EXPECT_EQ(host->display().crt_rows_shown(), 0);
  EXPECT_FALSE(lines_differ());
  key(SDL_SCANCODE_F12, true);  // the exact picture
  cycle(plat::crt::Mode::automatic, "CRT look auto (on at this size)");
  EXPECT_EQ(host->state().crt, plat::crt::Mode::automatic);
  host->close();
  std::vector<fs::path> shots;
  for (const auto& entry : fs::directory_iterator(dir)) shots.push_back(entry.path());
  ASSERT_EQ(shots.size(), 2u);
  // One with the look in RGB, one the exact picture, indexed.
  std::vector<int> types = {png_colour_type(shots[0]), png_colour_type(shots[1])};
  std::sort(types.begin(), types.end());
  EXPECT_EQ(types, (std::vector<int>{2, 3}));
  for (const fs::path& shot : shots) {
    int w = 0;
    int h = 0;
    EXPECT_FALSE(read_rgb_png(shot.string(), w, h).empty());
    EXPECT_EQ(w, 1600);
    EXPECT_EQ(h, 1200);
  }
  fs::remove_all(dir);
}

TEST_F(SdlHostTest, RawScreenshotsKeepTheFrameWithItsPixelShape) {
  const fs::path dir = fs::path(::testing::TempDir()) / "flamecube_raw";
  fs::remove_all(dir);
  fs::create_directories(dir);
  plat::WindowOptions options = quiet();
  options.screenshot_dir = (dir / "." / "").string();  // the message still names it cleanly
  options.screenshot_raw = true;
  open(1, options);
  paint_test_frame();
  key(SDL_SCANCODE_F12, true);
  host->close();
  std::vector<fs::path> shots;
  for (const auto& entry : fs::directory_iterator(dir)) shots.push_back(entry.path());
  ASSERT_EQ(shots.size(), 1u);
  int w = 0;
  int h = 0;
  EXPECT_FALSE(read_rgb_png(shots[0].string(), w, h).empty());
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 200);
  // 6 pixels per unit across, 5 down, unit unknown: a pixel 5 wide and 6 tall.
  EXPECT_EQ(png_chunk(shots[0], "pHYs"), std::string("\0\0\0\x06\0\0\0\x05\0", 9));
  fs::remove_all(dir);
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
  // The dummy driver's only renderer is SDL's software one: the player draws instead.
  EXPECT_EQ(host->display().drawing(), "cpu, for software");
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
  ASSERT_EQ(size, (plat::Size{1600, 1200})) << "larger than the display and the first size";
  SDL_SetWindowSize(host->display().window(), 1600, 1000);
  host->pump();
  ASSERT_TRUE(host->snapshot(shown, size));
  ASSERT_EQ(size, (plat::Size{1600, 1000}));
  EXPECT_EQ(host->display().picture_rect(), (plat::Rect{133, 0, 1333, 1000}));
}

long peak_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A window made huge (here by a call; a window manager or xdotool can do it from outside) is drawn at
// no more than the displays' size, or its first size when that is larger: so is its memory.
TEST_F(SdlHostTest, AHugeWindowIsDrawnNoLargerThanTheDisplayOrItsFirstSize) {
  SDL_Rect display{};
  open(1);
  ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0) << SDL_GetError();
  paint_test_frame();
  const long before = peak_kb();
  SDL_SetWindowSize(host->display().window(), 20000, 20000);
  host->pump();
  host->frame_shown();
  const plat::Size out = host->display().output_size();
  EXPECT_LE(out.w, display.w);
  EXPECT_LE(out.h, display.h);
  EXPECT_LT((peak_kb() - before) / 1024, 300) << "MB more for a window of " << out.w << " by " << out.h;
  std::vector<uint32_t> shown;
  plat::Size size;
  ASSERT_TRUE(host->snapshot(shown, size));
  EXPECT_EQ(size, out);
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

// On the processor's path too the final wait redraws the text screen when the cursor blinks, and
// only then: the window's surface shows the underline (row 6, column 54) for 16 refreshes of 60 Hz,
// then not.
TEST_F(SdlHostTest, TheCursorBlinksInTheWindowsOwnSurface) {
  write_credits();
  plat::pc().machine.text.set_cursor_shape(2);
  plat::WindowOptions options = quiet();
  options.display.drawing = plat::Drawing::cpu;
  open(5, options);  // 1600 by 1200: a text pixel is 2.5 by 3
  ASSERT_EQ(host->display().drawing(), "cpu");
  const auto cursor_lit = [&] {
    std::vector<uint32_t> shown;
    const plat::Size size = host->display().output_size();
    EXPECT_TRUE(host->display().read(shown, size));
    int red = 0;
    for (int y = 5 * 48 + 14 * 3; y < 6 * 48; ++y)
      for (int x = 53 * 20; x < 54 * 20; ++x) red += shown[static_cast<std::size_t>(y) * size.w + x] >> 16 & 0xFF;
    return red > 0;
  };
  const auto since = Clock::now();
  host->mode_set(plat::kModeText);
  host->idle();
  if (Clock::now() - since > 200ms) GTEST_SKIP() << "too slow to see the first phase";
  EXPECT_TRUE(cursor_lit());
  std::this_thread::sleep_until(since + 300ms);  // 18 refreshes: the cursor's off phase
  host->idle();
  EXPECT_FALSE(cursor_lit());
  std::this_thread::sleep_until(since + 560ms);  // 33.6: on again
  host->idle();
  EXPECT_TRUE(cursor_lit());
}

// The rows of the text screen that hold a character, as rectangles of the window's picture.
std::vector<plat::Rect> text_rows(const plat::Rect& picture) {
  std::vector<plat::Rect> rows;
  for (int r = 0; r < plat::kTextRows; ++r)
    for (int c = 0; c < plat::kTextCols; ++c)
      if (plat::pc().machine.text.at(r, c).ch != ' ') {
        const int top = picture.y + r * picture.h / plat::kTextRows;
        const int bottom = picture.y + ((r + 1) * picture.h + plat::kTextRows - 1) / plat::kTextRows;
        rows.push_back({picture.x, top, picture.w, bottom - top});
        break;
      }
  return rows;
}

bool inside(const std::vector<plat::Rect>& rects, int x, int y) {
  return std::any_of(rects.begin(), rects.end(), [&](const plat::Rect& r) { return r.overlaps({x, y, 1, 1}); });
}

TEST_F(SdlHostTest, TheOverlayKeepsToItsCornerClearOfTheCreditsAndOutOfTheFrame) {
  write_credits();
  plat::pc().machine.text.set_cursor_shape(0);
  const std::vector<uint8_t> frame(plat::frame_memory(), plat::frame_memory() + 65536);
  struct Case {
    int scale;
    plat::Size resize;  // {} as opened
  };
  plat::WindowOptions hinted;
  hinted.hints = true;
  for (const Case c : {Case{1, {}}, Case{2, {}}, Case{3, {}}, Case{1, {1200, 400}}, Case{1, {400, 900}}}) {
    open(c.scale, hinted);
    if (c.resize.w > 0) {
      SDL_SetWindowSize(host->display().window(), c.resize.w, c.resize.h);
      host->pump();
    }
    host->mode_set(plat::kModeText);
    // Everything the panel can hold at once: a notice, the hint, Tab's lines and "paused".
    for (const SDL_Scancode k : {SDL_SCANCODE_TAB, SDL_SCANCODE_P, SDL_SCANCODE_M}) {
      key(k, true);
      key(k, false);
    }
    std::vector<uint32_t> shown;
    plat::Size size;
    ASSERT_TRUE(host->snapshot(shown, size));
    const std::vector<plat::Rect>& panels = host->display().panel_rects();
    ASSERT_EQ(panels.size(), 1u);
    const std::vector<plat::Rect> rows = text_rows(host->display().picture_rect());
    ASSERT_EQ(rows.size(), 3u);  // the credits' three lines
    for (const plat::Rect& row : rows)
      EXPECT_FALSE(panels[0].overlaps(row)) << size.w << "x" << size.h << ": the panel hides a line of the credits";
    EXPECT_LE(panels[0].w * 3, size.w) << "the panel is not small";
    int lit_in_panel = 0;
    int lit_elsewhere = 0;
    for (int y = 0; y < size.h; ++y)
      for (int x = 0; x < size.w; ++x) {
        if ((shown[static_cast<std::size_t>(y * size.w + x)] & 0xFFFFFF) == 0 || inside(rows, x, y)) continue;
        (inside(panels, x, y) ? lit_in_panel : lit_elsewhere)++;
      }
    EXPECT_GT(lit_in_panel, 100);
    EXPECT_EQ(lit_elsewhere, 0);
    host.reset();
  }
  EXPECT_TRUE(std::equal(frame.begin(), frame.end(), plat::frame_memory()));
}

// The processor's drawing into the window's surface and SDL's renderer (its software one under the
// dummy driver) show the same picture, bars and panels (the help screen shrunk to fit in the
// smallest window) in every scaling and both modes: integer
// pixel for pixel; sharp and smooth within the few levels by which SDL's own linear stretch samples
// and rounds differently (under X, against OpenGL, see test_xvfb.cpp).
TEST_F(SdlHostTest, BothWaysOfDrawingShowTheSamePictureInEveryScaling) {
  write_credits();
  plat::pc().machine.text.set_cursor_shape(0);
  plat::WindowOptions options;  // with the hint's panel in the corner
  for (const plat::Scaling scaling : {plat::Scaling::sharp, plat::Scaling::integer, plat::Scaling::smooth})
    for (const bool text : {false, true})
      for (const plat::Size size : {plat::Size{640, 480}, plat::Size{1000, 700}, plat::Size{320, 240}}) {
        std::vector<uint32_t> shown[2];
        const plat::Drawing ways[2] = {plat::Drawing::cpu, plat::Drawing::gpu};
        for (int way = 0; way < 2; ++way) {
          options.display.scaling = scaling;
          options.display.drawing = ways[way];
          open(1, options);
          EXPECT_EQ(host->display().drawing(), way == 0 ? "cpu" : "gpu: software");
          SDL_SetWindowSize(host->display().window(), size.w, size.h);
          host->pump();
          if (text) {
            host->mode_set(plat::kModeText);
          } else {
            paint_test_frame();
          }
          if (size.w == 320) {  // the help screen too, shrunk to fit
            key(SDL_SCANCODE_F1, true);
            key(SDL_SCANCODE_F1, false);
          }
          plat::Size got;
          ASSERT_TRUE(host->snapshot(shown[way], got));
          ASSERT_EQ(got, size);
          plat::pc().host = nullptr;
          host.reset();
        }
        int largest = 0;
        for (std::size_t i = 0; i < shown[0].size(); ++i)
          for (int s = 0; s < 24; s += 8)
            largest = std::max(largest, std::abs(static_cast<int>(shown[0][i] >> s & 0xFF) -
                                                 static_cast<int>(shown[1][i] >> s & 0xFF)));
        // Integer scaling is exact, but for the help screen shrunk to fit the smallest window.
        EXPECT_LE(largest, scaling == plat::Scaling::integer && size.w != 320 ? 0 : 8)
            << plat::scaling_name(scaling) << (text ? " text " : " graphics ") << size.w << "x" << size.h;
      }
}

TEST_F(SdlHostTest, PausedShowsOnTheScreenWithoutTab) {
  open(2);
  plat::set_video_mode(plat::kModeGraphics);
  EXPECT_TRUE(host->status_now(plat::SdlHost::Clock::now()).empty());
  key(SDL_SCANCODE_P, true);
  key(SDL_SCANCODE_P, false);
  EXPECT_EQ(host->status_now(plat::SdlHost::Clock::now()), (std::vector<std::string>{"paused"}));
  std::vector<uint32_t> shown;
  plat::Size size;
  ASSERT_TRUE(host->snapshot(shown, size));
  ASSERT_EQ(host->display().panel_rects().size(), 1u);
  const plat::Rect r = host->display().panel_rects()[0];
  int lit = 0;
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) lit += (shown[static_cast<std::size_t>(y * size.w + x)] & 0xFFFFFF) != 0;
  EXPECT_GT(lit, 50);
}

TEST_F(SdlHostTest, VolumeMuteQuitAndRestartKeys) {
  plat::WindowOptions options = quiet();
  options.volume = 95;
  open(1, options);
  const auto press = [this](SDL_Scancode k, uint16_t mod = 0) {
    key(k, true, mod);
    key(k, false, mod);
  };
  press(SDL_SCANCODE_EQUALS, KMOD_LSHIFT);  // +
  EXPECT_EQ(host->volume(), 100);           // no further than full
  for (int i = 0; i < 12; ++i) press(SDL_SCANCODE_MINUS);
  EXPECT_EQ(host->volume(), 0);
  press(SDL_SCANCODE_KP_PLUS);
  EXPECT_EQ(host->volume(), 10);
  EXPECT_EQ(host->status_now(plat::SdlHost::Clock::now()), (std::vector<std::string>{"volume 10%"}));
  press(SDL_SCANCODE_M);
  EXPECT_TRUE(host->muted());
  EXPECT_EQ(host->status_now(plat::SdlHost::Clock::now()), (std::vector<std::string>{"muted"}));
  press(SDL_SCANCODE_M);
  EXPECT_FALSE(host->muted());
  press(SDL_SCANCODE_M);
  press(SDL_SCANCODE_KP_PLUS);  // a volume key unmutes
  EXPECT_FALSE(host->muted());
  EXPECT_EQ(host->state().volume, 20);
  EXPECT_EQ(port(), 0) << "a player key reached the port";

  press(SDL_SCANCODE_R);
  EXPECT_THROW(host->frame_shown(), plat::Restart);
  EXPECT_NO_THROW(host->frame_shown()) << "one restart per press";
  for (const uint16_t mod : {uint16_t{0}, uint16_t{KMOD_LCTRL}}) {
    plat::clear_stop();
    press(SDL_SCANCODE_Q, mod);
    try {
      host->idle();
      FAIL() << "Q did not end the run";
    } catch (const plat::Exit& e) {
      EXPECT_EQ(e.status, 0);  // as closing the window
    }
  }
}

TEST_F(SdlHostTest, FocusLossPausesOnlyWhenAskedAndOnlyWhatItPaused) {
  const auto focus = [this](Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    host->handle(e);
  };
  open(1);
  focus(SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_FALSE(host->paused()) << "a demo plays on by default";
  host.reset();
  plat::WindowOptions options = quiet();
  options.pause_on_focus_loss = true;
  open(1, options);
  focus(SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_TRUE(host->paused());
  focus(SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_FALSE(host->paused());
  // Paused with P before the focus went: the focus' return does not resume it.
  key(SDL_SCANCODE_P, true);
  key(SDL_SCANCODE_P, false);
  focus(SDL_WINDOWEVENT_FOCUS_LOST);
  focus(SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_TRUE(host->paused());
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
      e.key.keysym.sym = SDLK_p;
      SDL_PushEvent(&e);
    }
  };
  push_p();
  uint64_t early = 0;
  uint64_t late = 0;
  std::thread resume([&] {
    const auto give_up = Clock::now() + 10s;
    while (!host->music_still() && Clock::now() < give_up) std::this_thread::sleep_for(1ms);
    early = timer.ticks();
    // A fixed wait is right here: it shows that no tick runs while paused, for five ticks' time.
    std::this_thread::sleep_for(300ms);
    late = timer.ticks();
    push_p();
  });
  const auto held = Clock::now();
  host->frame_shown();  // returns once P is pressed again
  const auto paused_for = Clock::now() - held;
  resume.join();
  EXPECT_GE(paused_for, 300ms);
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

}  // namespace
