// Tests of the window under a real X server (Xvfb), with and without a window manager (openbox),
// driven by xdotool as a person at the keyboard would: keys, fullscreen, the overlay, settings, closing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "app/settings.h"
#include "platform/sdl/layout.h"
#include "platform/sdl/scaler.h"
#include "platform/threads/track_worker.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/media.h"
#include "support/png_files.h"
#include "support/xserver.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing_support::ScreenRect;
using testing_support::XServer;

// AddressSanitizer's own memory would count in a player's peak.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

constexpr int kScreenW = 1280;  // 16:9, so that fullscreen has bars on the left and right
constexpr int kScreenH = 720;

// Reaches the credits' final wait in about a second: the object scene cut short, its Escape released.
// The song is past its first step by then, so the wait lasts until its midpoint, some 25 s.
const std::vector<std::string> kToTheCredits = {"--scene",    "object",     "--fps",        "200",    "--scancode",
                                                "object:0:1", "--scancode", "object:1:129", "--seed", "1"};

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The credits' red, also where a small window blends it with the black around it.
bool red(uint32_t p) {
  const uint32_t r = p >> 16 & 0xFF;
  return r > 50 && r > 2 * (p >> 8 & 0xFF) && r > 2 * (p & 0xFF);
}
bool lit(uint32_t p) { return (p & 0xFFFFFF) != 0; }
// The picture scene's logo is blue; the object scene's fire red.
bool blue(uint32_t p) {
  const uint32_t b = p & 0xFF;
  return b > 50 && b > 2 * (p >> 16 & 0xFF) && b > 2 * (p >> 8 & 0xFF);
}

// A PNG file as 0xRRGGBB pixels; empty when it cannot be read.
std::vector<uint32_t> read_png(const fs::path& path, int& width, int& height) {
  const std::vector<uint8_t> rgb = testing_support::read_rgb_png(path.string(), width, height);
  std::vector<uint32_t> out(rgb.size() / 3);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<uint32_t>(rgb[3 * i]) << 16 | static_cast<uint32_t>(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
  return out;
}

// Counts the window's pixels that `is` picks inside a box (fractions of the window).
template <typename Is>
int count_in(const std::vector<uint32_t>& p, const ScreenRect& r, double x0, double y0, double x1, double y1, Is is) {
  int n = 0;
  for (int y = static_cast<int>(y0 * r.h); y < static_cast<int>(y1 * r.h); ++y)
    for (int x = static_cast<int>(x0 * r.w); x < static_cast<int>(x1 * r.w); ++x)
      n += is(p[static_cast<std::size_t>(y) * r.w + x]) ? 1 : 0;
  return n;
}
int lit_in(const std::vector<uint32_t>& p, const ScreenRect& r, double x0, double y0, double x1, double y1) {
  return count_in(p, r, x0, y0, x1, y1, lit);
}

// One X server per test, with openbox or without a window manager, and the player on it.
class XvfbTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!testing_support::x_tools_installed()) GTEST_SKIP() << "Xvfb, xdotool or openbox is not installed";
    x_ = std::make_unique<XServer>(kScreenW, kScreenH, GetParam());
    ASSERT_TRUE(x_->ready()) << x_->error();
    home_ = testing_support::fresh_folder(std::string("xvfb_") + (GetParam() ? "wm" : "bare"));
    fs::create_directories(pictures());
  }
  void TearDown() override {
    player_.reset();
    x_.reset();
    if (!home_.empty()) fs::remove_all(home_);
  }

  fs::path config() const { return fs::path(home_) / "config"; }
  fs::path settings() const { return config() / "flamecube" / "settings.conf"; }
  fs::path pictures() const { return fs::path(home_) / "Pictures"; }

  // Starts the player with `args` and waits for its window; false when it did not appear.
  // `env`: variables set or removed after the test's own.
  bool start(const std::vector<std::string>& args,
             const std::vector<std::pair<std::string, std::optional<std::string>>>& env = {}) {
    testing_support::ChildRequest request;
    request.args = args;
    request.env = {{"DISPLAY", x_->display()},
                   {"SDL_VIDEODRIVER", std::nullopt},
                   {"SDL_AUDIODRIVER", "dummy"},
                   {"XDG_CONFIG_HOME", config().string()},
                   {"XDG_PICTURES_DIR", pictures().string()},
                   {"LP_NUM_THREADS", "1"}};  // Mesa's software OpenGL on one thread: the tests run beside others
    // Under AddressSanitizer: the leak check of a window run costs every allocation a slow stack
    // walk (below), so one test makes it (LeakSanitizerSeesNoLeakOfTheWindowsOwn); the others
    // leave it out.
    if (const char* asan = std::getenv("ASAN_OPTIONS"); asan != nullptr)
      request.env.emplace_back("ASAN_OPTIONS", std::string(asan) + ":detect_leaks=0");
    request.env.insert(request.env.end(), env.begin(), env.end());
    player_ = std::make_unique<testing_support::Child>(request);
    window_ = x_->wait_for_window("flamecube", 10s);
    if (window_ == 0) return false;
    // Without a window manager the keyboard goes where the focus is set.
    x_->xdotool({"windowfocus", "--sync", std::to_string(window_)});
    return true;
  }
  void key(const std::string& k) const { x_->xdotool({"key", k}); }
  ScreenRect inside() const { return x_->geometry(window_); }
  std::vector<uint32_t> shown() const { return x_->capture(inside()); }

  // Polls what the window shows until `done` holds for it or `limit` passes.
  template <typename Done>
  bool wait_until_shown(std::chrono::milliseconds limit, Done done) const {
    const auto until = Clock::now() + limit;
    for (;;) {
      const ScreenRect r = inside();
      const std::vector<uint32_t> p = x_->capture(r);
      if (p.size() == static_cast<std::size_t>(r.w) * r.h && r.w > 0 && done(p, r)) return true;
      if (Clock::now() > until) return false;
      XServer::pause_for(20ms);
    }
  }
  // The picture scene's blue logo is on the screen.
  bool wait_for_picture() const {
    return wait_until_shown(10s, [](const std::vector<uint32_t>& p, const ScreenRect& r) {
      return count_in(p, r, 0, 0, 1, 1, blue) > 100;
    });
  }
  // The object scene's fire burns in the middle of the screen.
  bool wait_for_object() const {
    return wait_until_shown(20s, [](const std::vector<uint32_t>& p, const ScreenRect& r) {
      return count_in(p, r, 0.25, 0.3, 0.75, 0.7, red) > 100;
    });
  }
  // What the window shows has stopped changing: two looks in a row see the same pixels.
  bool wait_until_still(std::chrono::milliseconds limit) const {
    std::vector<uint32_t> last;
    return wait_until_shown(limit, [&last](const std::vector<uint32_t>& p, const ScreenRect&) {
      const bool same = p == last;
      last = p;
      return same;
    });
  }
  // The credits' red lines are at the top of the screen, and its middle is black (the object
  // scene's fire is red too, but in the middle).
  bool wait_for_credits(std::chrono::milliseconds limit = 10s) const {
    return wait_until_shown(limit, [](const std::vector<uint32_t>& p, const ScreenRect& r) {
      int top = 0;
      for (int y = 0; y < r.h / 6; ++y)
        for (int x = 0; x < r.w; ++x) top += red(p[static_cast<std::size_t>(y) * r.w + x]) ? 1 : 0;
      return top > 100 && lit_in(p, r, 0.25, 0.3, 0.75, 0.7) == 0;
    });
  }
  // The player's end; one that does not end within `limit` is stopped (and fails the test).
  testing_support::ChildResult finish(std::chrono::milliseconds limit = 20s) {
    for (const auto until = Clock::now() + limit; !player_->finished() && Clock::now() < until;)
      XServer::pause_for(20ms);
    EXPECT_TRUE(player_->finished()) << "the player did not end";
    if (!player_->finished()) {
      player_->kill(SIGTERM);
      player_->wait_for(5s);  // and SIGKILL after that
    }
    testing_support::ChildResult r = player_->wait();
    // Its window gone too, so that the next player's is not mistaken for it.
    x_->wait_for_geometry(window_, 2s, [](const ScreenRect& g) { return g.w == 0; });
    player_.reset();
    return r;
  }

  std::unique_ptr<XServer> x_;
  std::string home_;
  std::unique_ptr<testing_support::Child> player_;
  unsigned long window_ = 0;
};

std::string manager_name(const ::testing::TestParamInfo<bool>& p) { return p.param ? "openbox" : "none"; }

INSTANTIATE_TEST_SUITE_P(WindowManager, XvfbTest, ::testing::Values(false, true), manager_name);

// What does not depend on the window manager, seen without one.
class XvfbBareTest : public XvfbTest {};
INSTANTIATE_TEST_SUITE_P(WindowManager, XvfbBareTest, ::testing::Values(false), manager_name);

// What only a window manager does.
class XvfbManagedTest : public XvfbTest {};
INSTANTIATE_TEST_SUITE_P(WindowManager, XvfbManagedTest, ::testing::Values(true), manager_name);

// Frames of each stage in a frame log.
int frames_of(const std::vector<std::string>& log, const std::string& stage) {
  return static_cast<int>(
      std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(stage + " ", 0) == 0; }));
}

TEST_P(XvfbTest, ShortPressesOfEscapeAreNeverLostNotEvenWhilePaused) {
  const std::string log = home_ + "/run.framelog";
  ASSERT_TRUE(start({"--fps", "70", "--seed", "1", "--scale", "1", "--no-hints", "--frame-log", log}));
  ASSERT_TRUE(wait_for_picture());
  key("Escape");  // press and release at once: the picture scene's first phase ends
  ASSERT_TRUE(wait_for_object()) << "the picture scene did not end";
  key("Escape");  // the object scene: its pass runs out, then it ends
  ASSERT_TRUE(wait_for_credits()) << "the object scene did not end";
  const ScreenRect r0 = inside();
  const int corner = count_in(x_->capture(r0), r0, 0.5, 0.75, 1, 1, lit);
  key("p");
  ASSERT_TRUE(wait_until_shown(5s, [corner](const std::vector<uint32_t>& p, const ScreenRect& r) {
    return count_in(p, r, 0.5, 0.75, 1, 1, lit) > corner + 50;
  })) << "no \"paused\" panel";
  key("Escape");  // while paused: kept until the run goes on
  // A fixed wait is right here: it shows that nothing happens (the wait does not end) while paused.
  XServer::pause_for(300ms);
  EXPECT_FALSE(player_->finished()) << "the wait ended while paused";
  const auto resumed = Clock::now();
  key("p");
  const testing_support::ChildResult r = finish();
  EXPECT_LT(Clock::now() - resumed, 5s) << "the wait ran out by itself instead\n" << r.err << r.out;
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> frames = testing_support::read_lines(log);
  EXPECT_GT(frames_of(frames, "picture"), 0);
  EXPECT_LT(frames_of(frames, "picture"), 100) << "the first Escape was lost";
  EXPECT_EQ(frames_of(frames, "object"), 180) << "the second Escape was lost";
  EXPECT_NE(r.out.find("coded by MELB & QAN."), std::string::npos);
}

TEST_P(XvfbTest, ThePlayersKeysDoWhatTheHelpSays) {
  ASSERT_TRUE(start(with(kToTheCredits, {"--scale", "2"})));
  ASSERT_TRUE(wait_for_credits());
  // The middle of the credits screen is empty, until the help screen is drawn there.
  const auto help_shown = [](const std::vector<uint32_t>& p, const ScreenRect& r) {
    return lit_in(p, r, 0.1, 0.4, 0.9, 0.6) > 500;
  };
  EXPECT_FALSE(help_shown(shown(), inside()));
  for (const std::string k : {"F1", "h"}) {
    key(k);
    EXPECT_TRUE(wait_until_shown(2s, help_shown)) << k << " showed no help";
    key(k);
    EXPECT_TRUE(wait_until_shown(2s, [&](const auto& p, const auto& r) { return !help_shown(p, r); }))
        << k << " left the help on the screen";
  }
  // "F1 help" in the first seconds, then Tab's lines, then nothing, all in the bottom-right corner.
  const auto corner = [](const std::vector<uint32_t>& p, const ScreenRect& r) {
    return lit_in(p, r, 0.6, 0.7, 1.0, 1.0);
  };
  EXPECT_TRUE(wait_until_shown(8s, [&](const auto& p, const auto& r) { return corner(p, r) == 0; }))
      << "the hint stayed";
  key("Tab");
  EXPECT_TRUE(wait_until_shown(2s, [&](const auto& p, const auto& r) { return corner(p, r) > 100; }));
  key("Tab");
  EXPECT_TRUE(wait_until_shown(2s, [&](const auto& p, const auto& r) { return corner(p, r) == 0; }));
  // Volume, mute and the CRT look, remembered at the end: 100, up to 100 still, down twice, muted;
  // the look from auto to on.
  for (const std::string k : {"plus", "minus", "KP_Subtract", "m", "c"}) key(k);
  key("F12");
  key("q");
  const testing_support::ChildResult r = finish();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("coded by MELB & QAN."), std::string::npos) << "Q did not end the run as closing does";
  app::Settings s;
  std::string error;
  ASSERT_TRUE(app::parse_settings(testing_support::read_file(settings().string()), s, error)) << error;
  EXPECT_EQ(s.volume, 80);
  EXPECT_TRUE(s.muted);
  EXPECT_EQ(s.crt, "on");
  const std::vector<std::string> shots = testing_support::folder_names(pictures().string());
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_NE(r.err.find("screenshot saved to " + (pictures() / shots[0]).string()), std::string::npos) << r.err;
}

TEST_P(XvfbTest, RestartPlaysFromTheBeginningWithTheSameSeed) {
  const std::string log = home_ + "/run.framelog";
  ASSERT_TRUE(start({"--scene", "picture", "--fps", "100", "--seed", "9", "--scale", "1", "--frame-log", log}));
  ASSERT_TRUE(wait_for_picture());
  key("r");
  const testing_support::ChildResult r = finish();
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> frames = testing_support::read_lines(log);
  const auto again = std::find(frames.begin() + 1, frames.end(), frames[0]);
  ASSERT_NE(again, frames.end()) << "no second start";
  // From its start the second run is the whole scene, frame for frame the same as the first began.
  EXPECT_EQ(frames.end() - again, 315);
  EXPECT_TRUE(std::equal(frames.begin(), again, again));
}

// How far the window's picture is from `expected` (320 by 200) laid out in the 4:3 letterbox of its
// inside: the share of sampled pixels, inside and in the bars, that are not what they should be. The
// band of the status panel's two lines ("saved ...", "paused") at the bottom is left out.
constexpr int kPanelBand = 2 * 16 + 8 + 8;

double letterbox_error(const std::vector<uint32_t>& p, const ScreenRect& r, const std::vector<uint32_t>& expected) {
  const plat::Rect pic = plat::fit_4_3({r.w, r.h});
  int samples = 0;
  int wrong = 0;
  const auto near = [](uint32_t a, uint32_t b) {
    for (int s = 0; s < 24; s += 8)
      if (std::abs(static_cast<int>(a >> s & 0xFF) - static_cast<int>(b >> s & 0xFF)) > 24) return false;
    return true;
  };
  for (int sy = 0; sy < 200; sy += 3)
    for (int sx = 0; sx < 320; sx += 3) {
      const int x = pic.x + (2 * sx + 1) * pic.w / 640;
      const int y = pic.y + (2 * sy + 1) * pic.h / 400;
      if (y >= r.h - kPanelBand) continue;
      ++samples;
      wrong +=
          near(p[static_cast<std::size_t>(y) * r.w + x], expected[static_cast<std::size_t>(sy) * 320 + sx]) ? 0 : 1;
    }
  // The bars are black.
  for (int y = 0; y < r.h; y += 7)
    for (int x = 0; x < r.w; x += 7) {
      const bool in_picture = x >= pic.x && x < pic.x + pic.w && y >= pic.y && y < pic.y + pic.h;
      if (in_picture || y >= r.h - kPanelBand) continue;
      ++samples;
      wrong += lit(p[static_cast<std::size_t>(y) * r.w + x]) ? 1 : 0;
    }
  return static_cast<double>(wrong) / samples;
}

TEST_P(XvfbTest, FullscreenFitsTheScreenThroughFourToggles) {
  ASSERT_TRUE(start({"--scene", "picture", "--seed", "3", "--scale", "2", "--no-hints", "--screenshot-raw"}));
  ASSERT_TRUE(wait_for_picture());
  key("p");
  key("F12");  // the paused frame as it is: what every layout must show
  std::vector<uint32_t> expected;
  int w = 0;
  int h = 0;
  for (const auto until = Clock::now() + 5s; expected.empty() && Clock::now() < until; XServer::pause_for(50ms)) {
    const std::vector<std::string> shots = testing_support::folder_names(pictures().string());
    if (shots.size() == 1 && shots[0].find(".part") == std::string::npos)
      expected = read_png(pictures() / shots[0], w, h);
  }
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 200);
  const ScreenRect windowed = inside();
  ASSERT_EQ(windowed.w, 640);
  ASSERT_EQ(windowed.h, 480);
  for (int toggle = 1; toggle <= 4; ++toggle) {
    key(toggle == 2 ? "alt+Return" : "F11");
    const bool full = toggle % 2 == 1;
    EXPECT_TRUE(x_->wait_for_geometry(window_, 5s,
                                      [&](const ScreenRect& g) {
                                        return full ? g.x == 0 && g.y == 0 && g.w == kScreenW && g.h == kScreenH
                                                    : g.w == windowed.w && g.h == windowed.h;
                                      }))
        << "toggle " << toggle << ": the window is " << inside().w << "x" << inside().h;
    double error = 1.0;
    wait_until_shown(3s, [&](const std::vector<uint32_t>& p, const ScreenRect& r) {
      error = letterbox_error(p, r, expected);
      return error < 0.02;
    });
    EXPECT_LT(error, 0.02) << "toggle " << toggle << ": the picture is not where its letterbox is";
  }
  key("q");
  EXPECT_EQ(finish().status, 0);
}

TEST_P(XvfbTest, TheOverlayNeverCoversTheCredits) {
  for (const std::string scale : {"1", "2"}) {
    ASSERT_TRUE(start(with(kToTheCredits, {"--scale", scale, "--no-hints"})));
    ASSERT_TRUE(wait_for_credits());
    ASSERT_TRUE(wait_until_still(5s)) << "the credits were still being drawn";
    const std::vector<uint32_t> plain = shown();
    for (const std::string k : {"Tab", "p", "m"}) key(k);  // every line the panel has: Tab's, paused, muted
    const ScreenRect r = inside();
    std::vector<uint32_t> with_panel;
    ASSERT_TRUE(wait_until_shown(2s,
                                 [&](const std::vector<uint32_t>& p, const ScreenRect&) {
                                   with_panel = p;
                                   return p != plain && std::count_if(p.begin(), p.end(), lit) >
                                                            std::count_if(plain.begin(), plain.end(), lit) + 200;
                                 }))
        << "no panel at --scale " << scale;
    ASSERT_EQ(with_panel.size(), plain.size());
    // The credits fill text rows 1 to 4 of 25; nothing of the panel may reach them.
    const int credits_bottom = 4 * r.h / 25 + 1;
    ScreenRect panel{r.w, r.h, 0, 0};
    for (int y = 0; y < r.h; ++y)
      for (int x = 0; x < r.w; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * r.w + x;
        if (plain[i] == with_panel[i]) continue;
        ASSERT_GE(y, credits_bottom) << "--scale " << scale << ": the overlay covers the credits at " << x << "," << y;
        panel.x = std::min(panel.x, x);
        panel.y = std::min(panel.y, y);
        panel.w = std::max(panel.w, x + 1);
        panel.h = std::max(panel.h, y + 1);
      }
    EXPECT_GT(panel.x, r.w / 2) << "not in the right-hand corner";
    EXPECT_GT(panel.y, r.h / 2) << "not in the bottom corner";
    key("q");
    EXPECT_EQ(finish().status, 0);
  }
}

TEST_P(XvfbTest, SettingsAreRememberedAndTheCommandLineWins) {
  ASSERT_TRUE(start(with(kToTheCredits, {"--scale", "2", "--scaling", "integer"})));
  ASSERT_TRUE(wait_for_credits());
  x_->xdotool({"windowsize", std::to_string(window_), "800", "500"});
  EXPECT_TRUE(x_->wait_for_geometry(window_, 5s, [](const ScreenRect& g) { return g.w == 800 && g.h == 500; }));
  for (const std::string k : {"minus", "m", "F11"}) key(k);
  EXPECT_TRUE(x_->wait_for_geometry(window_, 5s, [](const ScreenRect& g) { return g.w == kScreenW; }));
  key("ctrl+q");
  EXPECT_EQ(finish().status, 0);
  app::Settings s;
  std::string error;
  ASSERT_TRUE(app::parse_settings(testing_support::read_file(settings().string()), s, error)) << error;
  EXPECT_EQ(s.width, 800);
  EXPECT_EQ(s.height, 500);
  EXPECT_TRUE(s.fullscreen);
  EXPECT_EQ(s.volume, 90);
  EXPECT_TRUE(s.muted);
  EXPECT_EQ(s.scaling, "integer");

  // Read back: fullscreen first, and the remembered size once it is left.
  ASSERT_TRUE(start(kToTheCredits));
  EXPECT_TRUE(x_->wait_for_geometry(window_, 5s, [](const ScreenRect& g) { return g.w == kScreenW; }));
  key("F11");
  EXPECT_TRUE(x_->wait_for_geometry(window_, 5s, [](const ScreenRect& g) { return g.w == 800 && g.h == 500; }))
      << inside().w << "x" << inside().h;
  key("q");
  EXPECT_EQ(finish().status, 0);
  // The command line wins for its run: --scale's size, whatever is remembered.
  ASSERT_TRUE(start(with(kToTheCredits, {"--scale", "1"})));
  EXPECT_TRUE(x_->wait_for_geometry(window_, 5s, [](const ScreenRect& g) { return g.w == 320 && g.h == 240; }))
      << inside().w << "x" << inside().h;
  key("q");
  EXPECT_EQ(finish().status, 0);
  ASSERT_TRUE(app::parse_settings(testing_support::read_file(settings().string()), s, error)) << error;
  EXPECT_FALSE(s.fullscreen);
  EXPECT_EQ(s.width, 800) << "a size from the command line is not a change";
}

TEST_P(XvfbTest, ABadLineIsIgnoredAloneAndAForeignFileIsNeverReplaced) {
  fs::create_directories(settings().parent_path());
  const std::string broken = "volume = loud\nwindow = 999x999\n";
  std::ofstream(settings()) << broken;
  ASSERT_TRUE(start(with(kToTheCredits, {"--scale", "2"})));
  ASSERT_TRUE(wait_for_credits());
  key("q");
  testing_support::ChildResult r = finish();
  EXPECT_EQ(r.status, 0);
  const auto about_settings = [](const std::string& err) {
    const std::vector<std::string> said = testing_support::split_lines(err);
    return std::count_if(said.begin(), said.end(),
                         [](const std::string& l) { return l.find("settings.conf") != std::string::npos; });
  };
  EXPECT_EQ(about_settings(r.err), 1) << r.err;
  EXPECT_NE(r.err.find("flamecube: ignoring line 1: bad value for volume of " + settings().string() + "\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(testing_support::read_file(settings().string()), broken) << "replaced though nothing changed";
  ASSERT_TRUE(start(with(kToTheCredits, {"--scale", "2"})));
  ASSERT_TRUE(wait_for_credits());
  key("m");
  key("q");
  r = finish();
  EXPECT_EQ(r.status, 0);
  app::Settings s;
  std::string error;
  ASSERT_TRUE(app::parse_settings(testing_support::read_file(settings().string()), s, error)) << error;
  EXPECT_TRUE(s.muted);
  EXPECT_EQ(s.volume, 100);
  EXPECT_EQ(s.width, 999) << "the good line went with the bad one";

  // A link to a file that is not ours (a fixture beside the test's home): read, said, and after a
  // change still the same link to the same file.
  const fs::path fixture = fs::path(home_) / "passwd";
  std::ofstream(fixture) << "root:x:0:0:root:/root:/bin/bash\n";
  fs::remove(settings());
  fs::create_symlink(fixture, settings());
  ASSERT_TRUE(start(with(kToTheCredits, {"--scale", "2"})));
  ASSERT_TRUE(wait_for_credits());
  key("minus");
  key("q");
  r = finish();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(about_settings(r.err), 2) << r.err;
  EXPECT_NE(r.err.find("flamecube: ignoring " + settings().string() + " (line 1: not a setting)\n"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("flamecube: not saving settings to " + settings().string() + " (a link)\n"), std::string::npos)
      << r.err;
  EXPECT_TRUE(fs::is_symlink(settings()));
  EXPECT_EQ(testing_support::read_file(fixture.string()), "root:x:0:0:root:/root:/bin/bash\n");

  // A FIFO is never opened: the window comes as ever, and the FIFO stays.
  fs::remove(settings());
  ASSERT_EQ(::mkfifo(settings().c_str(), 0600), 0);
  ASSERT_TRUE(start(with(kToTheCredits, {"--scale", "2"}))) << "the window did not come";
  ASSERT_TRUE(wait_for_credits());
  key("minus");
  key("q");
  r = finish();
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("flamecube: not saving settings to " + settings().string() + " (not a regular file)\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(fs::status(settings()).type(), fs::file_type::fifo);
}

// A window made far larger than the screen from outside comes back to the screen's size before it
// is drawn at the larger one: the player's memory stays small.
TEST_P(XvfbTest, AHugeWindowComesBackToTheScreensSizeAndItsMemoryStaysSmall) {
  ASSERT_TRUE(start(with(kToTheCredits, {"--scale", "2", "--no-config"})));
  ASSERT_TRUE(wait_for_credits());
  x_->xdotool({"windowsize", std::to_string(window_), "20000", "20000"});
  EXPECT_TRUE(x_->wait_for_geometry(
      window_, 5s, [](const ScreenRect& g) { return g.w > 640 && g.w <= kScreenW && g.h <= kScreenH; }))
      << inside().w << "x" << inside().h;
  key("q");
  const testing_support::ChildResult r = finish();
  EXPECT_EQ(r.status, 0);
  if (!kAddressSanitizer) {
    EXPECT_LT(r.peak_kb / 1024, 300) << "MB at the most";
  }
}

// How far two captures of the same window are apart: the largest difference of a colour component,
// and how many pixels differ at all.
struct Difference {
  int largest = 0;
  std::size_t pixels = 0;
};

Difference difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  Difference d;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    int most = 0;
    for (int s = 0; s < 24; s += 8)
      most = std::max(most, std::abs(static_cast<int>(a[i] >> s & 0xFF) - static_cast<int>(b[i] >> s & 0xFF)));
    d.largest = std::max(d.largest, most);
    d.pixels += most > 0 ? 1 : 0;
  }
  return d;
}

// The most a colour component may differ between the two ways of drawing where the sharp scaling
// blends two neighbours: both round the blend's weight to 1/256, though not quite alike.
constexpr int kSeamTolerance = 2;

// Both ways of drawing, the processor's into the window's surface and SDL's OpenGL renderer (on
// Mesa's llvmpipe here), show the same pixels: a paused frame of the picture scene with its "paused"
// panel and the credits, each at 640 by 480 (exact across, blended rows) and at 1000 by 700 (seams
// both ways). They differ only where the sharp scaling blends two neighbours at a seam, by the
// rounding of the blend's weight.
TEST_P(XvfbBareTest, BothWaysOfDrawingShowTheSamePixels) {
  std::vector<std::vector<uint32_t>> shots[2];
  const std::string renderers[2] = {"cpu", "gpu"};
  std::vector<uint32_t> held[2];  // the paused frame as it is (a raw screenshot)
  for (int path = 0; path < 2; ++path) {
    auto& shot = shots[path];
    const auto both_sizes = [&] {
      shot.push_back(shown());
      x_->xdotool({"windowmove", std::to_string(window_), "0", "0"});
      x_->xdotool({"windowsize", std::to_string(window_), "1000", "700"});
      EXPECT_TRUE(x_->wait_for_geometry(window_, 5s, [](const ScreenRect& g) { return g.w == 1000 && g.h == 700; }));
      // Drawn anew at that size (lit beyond the old 640 by 480: the panel, the credits' rows), the
      // screenshot's notice (a time in its name) gone from above "paused", and the same twice.
      std::vector<uint32_t> last;
      EXPECT_TRUE(wait_until_shown(8s, [&last](const std::vector<uint32_t>& p, const ScreenRect& r) {
        const bool same = p == last;
        last = p;
        int beyond = 0;
        for (int y = 0; y < r.h; ++y)
          for (int x = 0; x < r.w; ++x)
            beyond += (x >= 640 || y >= 480) && lit(p[static_cast<std::size_t>(y) * r.w + x]) ? 1 : 0;
        const int notice =
            count_in(p, r, 0.35, static_cast<double>(r.h - 60) / r.h, 1, static_cast<double>(r.h - 30) / r.h, lit);
        return same && beyond > 100 && notice == 0;
      }));
      shot.push_back(shown());
      key("q");
      EXPECT_EQ(finish().status, 0);
    };
    // At one frame a second, P soon after the first frame holds the next; the second way of drawing
    // tries again until it holds the same one as the first.
    for (int attempt = 0; attempt < 3 && (path == 0 ? held[0].empty() : held[1] != held[0]); ++attempt) {
      shot.clear();
      fs::remove_all(pictures());
      fs::create_directories(pictures());
      ASSERT_TRUE(start({"--scene", "picture", "--fps", "1", "--seed", "3", "--scale", "2", "--no-hints",
                         "--screenshot-raw", "--renderer", renderers[path]}));
      ASSERT_TRUE(wait_until_shown(5s, [](const auto& p, const auto& r) { return lit_in(p, r, 0, 0, 1, 1) > 1000; }));
      key("p");
      key("F12");
      int w = 0;
      int h = 0;
      held[path].clear();
      for (const auto until = Clock::now() + 5s; held[path].empty() && Clock::now() < until; XServer::pause_for(50ms)) {
        const std::vector<std::string> names = testing_support::folder_names(pictures().string());
        if (names.size() == 1 && names[0].find(".part") == std::string::npos)
          held[path] = read_png(pictures() / names[0], w, h);
      }
      ASSERT_EQ(held[path].size(), 320u * 200u) << "no screenshot of the paused frame";
      both_sizes();
    }
    ASSERT_EQ(held[path], held[0]) << "the two ways of drawing never held the same frame";
    ASSERT_TRUE(start(with(kToTheCredits, {"--scale", "2", "--no-hints", "--renderer", renderers[path]})));
    ASSERT_TRUE(wait_for_credits());
    both_sizes();
  }
  ASSERT_EQ(shots[0].size(), 4u);
  ASSERT_EQ(shots[1].size(), 4u);
  const plat::Size sizes[4] = {{640, 480}, {1000, 700}, {640, 480}, {1000, 700}};
  for (std::size_t i = 0; i < 4; ++i) {
    const plat::Size source = i < 2 ? plat::Size{320, 200} : plat::Size{640, 400};
    const plat::Size out = sizes[i];
    ASSERT_EQ(shots[0][i].size(), static_cast<std::size_t>(out.w) * out.h) << "shot " << i;
    ASSERT_EQ(shots[1][i].size(), shots[0][i].size()) << "shot " << i;
    // The seams: the rows and columns where the sharp scaling blends two neighbours.
    const plat::Rect pic = plat::picture_rect(plat::Scaling::sharp, source, out);
    const plat::Size stage = plat::scaling_stage(plat::Scaling::sharp, source, {pic.w, pic.h});
    const std::vector<plat::Tap> across = plat::axis_taps(source.w, stage.w, pic.w);
    const std::vector<plat::Tap> down = plat::axis_taps(source.h, stage.h, pic.h);
    const auto seam = [&](int x, int y) {
      const int px = x - pic.x;
      const int py = y - pic.y;
      return px >= 0 && px < pic.w && py >= 0 && py < pic.h &&
             (across[static_cast<std::size_t>(px)].weight != 0 || down[static_cast<std::size_t>(py)].weight != 0);
    };
    int off_seams = 0;
    int largest = 0;
    for (int y = 0; y < out.h; ++y)
      for (int x = 0; x < out.w; ++x) {
        const std::size_t at = static_cast<std::size_t>(y) * out.w + x;
        const Difference d = difference({shots[0][i][at]}, {shots[1][i][at]});
        largest = std::max(largest, d.largest);
        if (d.largest > 0 && !seam(x, y) && ++off_seams <= 3) ADD_FAILURE() << "shot " << i << ": " << x << "," << y;
      }
    EXPECT_EQ(off_seams, 0) << "shot " << i << ": pixels off the seams differ";
    EXPECT_LE(largest, kSeamTolerance) << "shot " << i;
  }
}

// Both ways of drawing show the CRT look alike: the processor's fused rows and the GLSL pass in SDL's
// OpenGL renderer (llvmpipe here), at 2 rows a line in a 1280 by 960 window, for a paused frame of
// the picture scene and for the credits. They differ by the last level at most: the processor's way
// back from light to levels is a polynomial, the GPU's a power.
TEST_P(XvfbBareTest, BothWaysOfDrawingShowTheSameLook) {
  x_ = std::make_unique<XServer>(1280, 960, false);  // room for 800 rows, 2 a line
  ASSERT_TRUE(x_->ready()) << x_->error();
  const std::string renderers[2] = {"cpu", "gpu"};
  std::vector<uint32_t> shots[2][2];
  std::vector<uint32_t> held[2];  // the paused frame as it is (a raw screenshot)
  for (int path = 0; path < 2; ++path) {
    const std::vector<std::string> look = {"--scale", "4", "--no-hints", "--crt", "on", "--renderer", renderers[path]};
    for (int attempt = 0; attempt < 3 && (path == 0 ? held[0].empty() : held[1] != held[0]); ++attempt) {
      fs::remove_all(pictures());
      fs::create_directories(pictures());
      ASSERT_TRUE(start(with({"--scene", "picture", "--fps", "1", "--seed", "3", "--screenshot-raw"}, look)));
      ASSERT_TRUE(wait_until_shown(10s, [](const auto& p, const auto& r) { return lit_in(p, r, 0, 0, 1, 1) > 1000; }));
      key("p");
      key("F12");
      int w = 0;
      int h = 0;
      held[path].clear();
      for (const auto until = Clock::now() + 5s; held[path].empty() && Clock::now() < until; XServer::pause_for(50ms)) {
        const std::vector<std::string> names = testing_support::folder_names(pictures().string());
        if (names.size() == 1 && names[0].find(".part") == std::string::npos)
          held[path] = read_png(pictures() / names[0], w, h);
      }
      ASSERT_EQ(held[path].size(), 320u * 200u) << "no screenshot of the paused frame";
      // The paused frame with its panel, which lies on the right bar.
      ASSERT_TRUE(
          wait_until_shown(5s, [](const auto& p, const auto& r) { return lit_in(p, r, 0.92, 0.9, 1, 1) > 50; }));
      shots[path][0] = shown();
      key("q");
      EXPECT_EQ(finish().status, 0);
    }
    ASSERT_EQ(held[path], held[0]) << "the two ways of drawing never held the same frame";
    // The credits by the jump to them: the object scene's frames, each drawn with the look, could
    // outlast the credits' wait on a busy machine, where llvmpipe draws slowly.
    ASSERT_TRUE(start(with({"--scene", "object", "--seed", "1"}, look)));
    ASSERT_TRUE(wait_until_shown(10s, [](const auto& p, const auto& r) { return lit_in(p, r, 0, 0, 1, 1) > 0; }));
    key("3");
    ASSERT_TRUE(wait_for_credits(30s));
    shots[path][1] = shown();
    key("q");
    EXPECT_EQ(finish().status, 0);
  }
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(shots[0][i].size(), 1280u * 960u) << "shot " << i;
    ASSERT_EQ(shots[1][i].size(), shots[0][i].size()) << "shot " << i;
    // The picture (rows 80 to 880); the corner's panel below it may say where each screenshot went.
    const auto picture = [](const std::vector<uint32_t>& shot) {
      return std::vector<uint32_t>(shot.begin(), shot.begin() + 880 * 1280);
    };
    const Difference d = difference(picture(shots[0][i]), picture(shots[1][i]));
    EXPECT_LE(d.largest, 1) << "shot " << i;
    EXPECT_LT(d.pixels, shots[0][i].size() / 10) << "shot " << i;
  }
  // And it is the look: at 2 rows a line each line's gap row is dimmer than its centre row, in the
  // middle of the picture scene's frame.
  long centre = 0;
  long gap = 0;
  for (int line = 100; line < 300; ++line)
    for (int x = 200; x < 1000; ++x) {
      const auto grey = [&](int y) {
        const uint32_t p = shots[0][0][static_cast<std::size_t>(y + 80) * 1280 + x];
        return static_cast<long>((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF));
      };
      centre += grey(2 * line + 1);
      gap += grey(2 * line);
    }
  EXPECT_GT(centre, gap * 11 / 10);
}

// Without --scale or a remembered size the window starts at the largest standard size whose frame
// fits the screen: 960 by 720 on a 1280 by 720 screen without a window manager; with openbox's title
// bar that no longer fits, and a smaller 4:3 size does, frame and all, centred.
TEST_P(XvfbTest, TheStartSizeLeavesRoomForTheTitleBar) {
  ASSERT_TRUE(start(with(kToTheCredits, {"--no-config"})));
  ASSERT_TRUE(wait_for_credits());
  const ScreenRect r = inside();
  const std::vector<long> frame = x_->frame_extents(window_);
  key("q");
  EXPECT_EQ(finish().status, 0);
  EXPECT_EQ(r.w * 3, r.h * 4) << r.w << "x" << r.h;
  if (!GetParam()) {
    EXPECT_EQ(r.w, 960);
    EXPECT_EQ(r.h, 720);
    return;
  }
  ASSERT_GT(frame[2], 0) << "openbox gave the window no title bar";
  const int left = r.x - static_cast<int>(frame[0]);
  const int top = r.y - static_cast<int>(frame[2]);
  const int width = r.w + static_cast<int>(frame[0] + frame[1]);
  const int height = r.h + static_cast<int>(frame[2] + frame[3]);
  EXPECT_GE(r.h, 600) << "far smaller than the screen allows";
  EXPECT_GE(left, 0);
  EXPECT_GE(top, 0);
  EXPECT_LE(left + width, kScreenW);
  EXPECT_LE(top + height, kScreenH) << "the frame is " << width << "x" << height << " at " << left << "," << top;
  EXPECT_LE(std::abs(left - (kScreenW - left - width)), 1)
      << "not centred across: " << r.x << "," << r.y << " " << r.w << "x" << r.h << " frame " << frame[0] << " "
      << frame[1] << " " << frame[2] << " " << frame[3];
}

// After the window was destroyed from outside (as `xdotool windowclose` does): the run ended as the
// close button ends it.
void expect_closed_like_the_close_button(const testing_support::ChildResult& r) {
  EXPECT_TRUE(r.exited) << "signal " << r.signal << "\n" << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("X Error"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("coded by MELB & QAN."), std::string::npos);
}

TEST_P(XvfbTest, AnExternalCloseEndsTheRunAsTheCloseButtonDoes) {
  ASSERT_TRUE(start(with(kToTheCredits, {"--scale", "2"})));
  ASSERT_TRUE(wait_for_credits());
  x_->xdotool({"windowclose", std::to_string(window_)});
  expect_closed_like_the_close_button(finish());
}

// A minimised window is already unmapped, so its destruction brings no unmap notice at all.
TEST_P(XvfbManagedTest, AnExternalCloseOfTheMinimisedWindowEndsTheRunToo) {
  ASSERT_TRUE(start(with(kToTheCredits, {"--scale", "2"})));
  ASSERT_TRUE(wait_for_credits());
  x_->xdotool({"windowminimize", "--sync", std::to_string(window_)});
  // A fixed wait is right here: the player's own handling of the minimising cannot be seen from
  // outside (it draws nothing while minimised), and the close must come after it.
  XServer::pause_for(300ms);
  x_->xdotool({"windowclose", std::to_string(window_)});
  expect_closed_like_the_close_button(finish());
}

// The headless run's frame log line for each scene and frame, and its audio, for `args`.
struct WholeRun {
  std::map<std::string, std::string> lines;  // "object 1000" to its line
  std::vector<int16_t> samples;
};

WholeRun whole_run(const std::string& dir, const std::vector<std::string>& args) {
  testing_support::ChildRequest r;
  r.cwd = dir;
  r.args = with({"--headless", "--frame-log", "whole.log", "--wav", "whole.wav"}, args);
  const testing_support::ChildResult done = testing_support::run_child(r);
  EXPECT_EQ(done.status, 0) << done.err;
  WholeRun run;
  for (const std::string& line : testing_support::read_lines(dir + "/whole.log"))
    run.lines[line.substr(0, line.find(' ', line.find(' ') + 1))] = line;
  run.samples = testing_support::read_wav(dir + "/whole.wav");
  return run;
}

// A frame log line's frame: "object 1234 ..." is 1234.
int frame_of(const std::string& line) { return std::stoi(line.substr(line.find(' ') + 1)); }

// Three Right presses in the object scene, then steps: the window shows frame 500 and beyond, every
// frame it shows (the steps' too) is the whole run's at that scene and frame, and after the last
// seek the device plays the whole run's sound from that frame's moment, sample for sample.
TEST_P(XvfbTest, SeeksShowTheWholeRunsFramesAndPlayItsSound) {
  const std::vector<std::string> run = {"--scene", "object", "--seed", "5"};
  const WholeRun whole = whole_run(home_, run);
  const std::string log = home_ + "/window.log";
  const std::string sound = home_ + "/device.raw";
  // The device's samples into a file: SDL's disk driver, in real time.
  ASSERT_TRUE(start(with(run, {"--scale", "1", "--frame-log", log}),
                    {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", sound}}));
  ASSERT_TRUE(wait_until_shown(10s, [](const auto& p, const auto& r) { return lit_in(p, r, 0, 0, 1, 1) > 100; }));
  std::error_code ec;
  const auto played = [&] { return static_cast<std::size_t>(fs::file_size(sound, ec)) / 4; };
  const auto play_on = [&](double seconds) {
    const auto want = played() + static_cast<std::size_t>(seconds * 44100);
    for (const auto until = Clock::now() + 20s; played() < want && Clock::now() < until;) XServer::pause_for(20ms);
  };
  // The audio rendered ahead first: until it has passed the places the seeks reach, the device
  // plays silence there. Its thread, lowered below the others, ends when the whole track is done.
  const std::string tasks = "/proc/" + std::to_string(player_->pid()) + "/task";
  const auto rendering = [&] {
    for (const auto& task : fs::directory_iterator(tasks, ec)) {
      const std::vector<std::string> comm = testing_support::read_lines(task.path().string() + "/comm");
      if (!comm.empty() && comm[0] == plat::kTrackThreadName) return true;
    }
    return false;
  };
  for (const auto until = Clock::now() + 60s; rendering() && Clock::now() < until;) XServer::pause_for(20ms);
  ASSERT_FALSE(rendering()) << "the audio ahead was not rendered within a minute";
  play_on(0.5);
  for (int i = 0; i < 3; ++i) key("Right");
  // Two seconds of sound after the presses; paused, two frames forward and one back; on to the
  // credits, and Escape ends their wait.
  play_on(2);
  // Paused first, so that only a step changes the picture; its upper half, clear of the corner's
  // panel, whose notices come and go. Each step shown before the next key goes (keys read in one
  // look of the window would make one move).
  const auto upper = [](const std::vector<uint32_t>& p, const ScreenRect& r) {
    return std::vector<uint32_t>(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(r.w) * (r.h / 2));
  };
  std::vector<uint32_t> before;
  key("space");
  ASSERT_TRUE(wait_until_shown(5s, [&](const auto& p, const auto& r) {
    const bool still = upper(p, r) == before;
    before = upper(p, r);
    return still;
  })) << "no pause";
  for (const std::string k : {"period", "period", "comma"}) {
    key(k);
    EXPECT_TRUE(wait_until_shown(2s, [&](const auto& p, const auto& r) {
      if (upper(p, r) == before) return false;
      before = upper(p, r);
      return true;
    })) << k;
  }
  key("space");
  key("3");
  ASSERT_TRUE(wait_for_credits());
  key("Escape");
  const testing_support::ChildResult r = finish();
  ASSERT_EQ(r.status, 0) << r.err;

  const std::vector<std::string> shown = testing_support::read_lines(log);
  ASSERT_FALSE(shown.empty());
  int furthest = 0;
  std::vector<int> landed;  // the frames each forward seek showed first
  bool stepped_back = false;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const std::string where = shown[i].substr(0, shown[i].find(' ', shown[i].find(' ') + 1));
    EXPECT_EQ(whole.lines.count(where) > 0 ? whole.lines.at(where) : "none", shown[i]) << "line " << i + 1;
    const int f = frame_of(shown[i]);
    furthest = std::max(furthest, f);
    if (i == 0) continue;
    if (f > frame_of(shown[i - 1]) + 35) landed.push_back(f);  // a seek, not a step
    stepped_back = stepped_back || f + 1 == frame_of(shown[i - 1]);
  }
  EXPECT_GE(furthest, 500);
  ASSERT_GE(landed.size(), 1u);
  EXPECT_TRUE(stepped_back) << "no step back in the window's frames";
  // The device's samples after the last seek's fade-in: the whole run's from that frame's moment.
  const std::vector<uint8_t> raw = testing_support::read_bytes(sound);
  std::vector<int16_t> device(raw.size() / 2);
  std::memcpy(device.data(), raw.data(), device.size() * 2);
  const std::size_t from = static_cast<std::size_t>(landed.back()) * 44100 / 35 + 4410;  // 0.1 s in
  ASSERT_LT((from + 44100) * 2, whole.samples.size());
  const auto probe = whole.samples.begin() + static_cast<std::ptrdiff_t>(from * 2);
  const auto at = std::search(device.begin(), device.end(), probe, probe + 2 * 2205);
  ASSERT_NE(at, device.end()) << "the whole run's sound 0.1 s after frame " << landed.back() << " never played";
  const std::size_t left = std::min<std::size_t>(44100 * 2, static_cast<std::size_t>(device.end() - at));
  EXPECT_GE(left, 44100u) << "less than half a second of it";
  EXPECT_TRUE(std::equal(at, at + static_cast<std::ptrdiff_t>(left), probe)) << "the sound after it differs";
}

// F1 in the picture scene's first second pauses it under the help; Escape then closes the help
// and does not reach the demo: the whole scene plays, none of its frames left out (a scripted
// Escape then ends the object scene early).
TEST_P(XvfbTest, EscapeClosesTheHelpFirstAndTheSceneGoesOn) {
  const std::string log = home_ + "/run.framelog";
  ASSERT_TRUE(start({"--fps", "100", "--seed", "2", "--scale", "1", "--scancode", "object:10:1", "--scancode",
                     "wait:1:1", "--frame-log", log}));
  key("F1");
  // The help's white letters: the picture scene's palette has no pure white.
  const auto help_shown = [](const std::vector<uint32_t>& p, const ScreenRect&) {
    return std::count_if(p.begin(), p.end(), [](uint32_t c) { return (c & 0xFFFFFF) == 0xFFFFFF; }) > 300;
  };
  EXPECT_TRUE(wait_until_shown(2s, help_shown));
  key("Escape");
  EXPECT_TRUE(wait_until_shown(2s, [&](const auto& p, const auto& r) { return !help_shown(p, r); }));
  // Had the help stayed, the run would stay paused: its end shows that Escape closed it.
  const testing_support::ChildResult r = finish(60s);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> frames = testing_support::read_lines(log);
  EXPECT_EQ(frames_of(frames, "picture"), 315);
  EXPECT_EQ(frames_of(frames, "object"), 180) << "the scripted Escape in the object scene ends it";
}

// The jumps and the loop with real keys: 2, 1, 2 and Home land on their scenes' first frames, 3 on the
// credits, whose Escape then plays the same run again (L looped it), until L turns the loop off. Every
// frame shown is the whole run's at its scene and frame.
TEST_P(XvfbTest, JumpsAndTheLoopShowTheWholeRunsFrames) {
  const std::vector<std::string> run = {"--seed", "4", "--fps", "70"};
  const WholeRun whole = whole_run(home_, run);
  const std::string log = home_ + "/window.log";
  ASSERT_TRUE(start(with(run, {"--scale", "1", "--frame-log", log})));  // --loop is not for a logged run: L is
  ASSERT_TRUE(wait_until_shown(10s, [](const auto& p, const auto& r) { return lit_in(p, r, 0, 0, 1, 1) > 100; }));
  key("l");
  // Each landing shown before the next key goes (two keys read in one look would make one move):
  // each key leaves the scene shown, since a playing scene changes its picture anyway.
  key("2");
  EXPECT_TRUE(wait_for_object()) << "2";
  key("1");
  EXPECT_TRUE(wait_for_picture()) << "1";
  key("2");
  EXPECT_TRUE(wait_for_object()) << "2, again";
  key("Home");
  EXPECT_TRUE(wait_for_picture()) << "Home";
  key("3");
  ASSERT_TRUE(wait_for_credits());
  key("Escape");  // the wait ends, and the loop starts the run again
  ASSERT_TRUE(wait_until_shown(5s, [](const auto& p, const auto& r) { return lit_in(p, r, 0.25, 0.3, 0.75, 0.7) > 0; }))
      << "no second run";
  for (const std::string k : {"l", "3"}) key(k);
  ASSERT_TRUE(wait_for_credits());
  key("Escape");
  const testing_support::ChildResult r = finish();
  ASSERT_EQ(r.status, 0) << r.err;

  std::vector<std::string> landed;  // where the frames shown leave the run's order
  const std::vector<std::string> shown_lines = testing_support::read_lines(log);
  std::string before = "";
  for (std::size_t i = 0; i < shown_lines.size(); ++i) {
    const std::string& line = shown_lines[i];
    const std::string where = line.substr(0, line.find(' ', line.find(' ') + 1));
    EXPECT_EQ(whole.lines.count(where) > 0 ? whole.lines.at(where) : "none", line) << "line " << i + 1;
    // The frame after the one before: the same scene's next, or the object scene's first after the
    // picture scene's last.
    const std::string scene = before.substr(0, before.find(' '));
    const std::string after = scene + " " + std::to_string(before.empty() ? 0 : frame_of(before) + 1);
    const bool next = where == after || (where == "object 0" && scene == "picture" && whole.lines.count(after) == 0);
    if (i == 0 || !next) landed.push_back(where);
    before = line;
  }
  EXPECT_EQ(landed,
            (std::vector<std::string>{"picture 0", "object 0", "picture 0", "object 0", "picture 0", "picture 0"}));
}

// ---- How a window run's captures end ----

// Every capture of a window run, into `dir` (PNG frames into dir/frames).
std::vector<std::string> captures_into(const std::string& dir) {
  return {"--frame-log",    dir + "/run.log", "--opl-log",      dir + "/run.opl", "--wav",
          dir + "/run.wav", "--video",        dir + "/run.mkv", "--dro",          dir + "/run.dro",
          "--vgm",          dir + "/run.vgm", "--png-dir",      dir + "/frames"};
}

uint32_t le32_at(const std::string& b, std::size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// The video's pictures, by reading the whole container; -1 when it cannot be opened.
int64_t video_pictures(const std::string& path) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return -1;
  int64_t pictures = 0;
  AVPacket* packet = av_packet_alloc();
  while (av_read_frame(format, packet) >= 0) {
    if (format->streams[packet->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) ++pictures;
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&format);
  return pictures;
}

// Q or the window closed mid-scene: each capture is a whole, valid file of the run up to then.
TEST_P(XvfbTest, QOrClosingTheWindowMidRunCompletesEveryCapture) {
  struct Case {
    const char* how;
    const char* said;
  };
  for (const Case c : {Case{"q", "Q was pressed"}, Case{"close", "the window was closed"}}) {
    SCOPED_TRACE(c.how);
    const std::string dir = testing_support::fresh_folder("window_captures");
    fs::create_directory(dir + "/frames");
    ASSERT_TRUE(start(with({"--scene", "object", "--seed", "1", "--scale", "1", "--no-hints"}, captures_into(dir))));
    // Well into the scene, by the run's own progress: 40 PNG frames written.
    const auto until = Clock::now() + 30s;
    while (testing_support::folder_names(dir + "/frames").size() < 40 && !player_->finished() && Clock::now() < until)
      XServer::pause_for(10ms);
    ASSERT_FALSE(player_->finished());
    if (std::string(c.how) == "q") {
      key("q");
    } else {
      x_->xdotool({"windowclose", std::to_string(window_)});
    }
    const testing_support::ChildResult r = finish();
    ASSERT_TRUE(r.exited && r.status == 0) << r.status << " " << r.err;
    EXPECT_NE(r.err.find(std::string(": ") + c.said + "\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("flamecube: the captures end at 0:"), std::string::npos) << r.err;
    EXPECT_EQ(testing_support::folder_names(dir),
              (std::vector<std::string>{"frames", "run.dro", "run.log", "run.mkv", "run.opl", "run.vgm", "run.wav"}));

    // The frame log: one line for each frame shown, and a PNG for each.
    const std::vector<std::string> frames = testing_support::read_lines(dir + "/run.log");
    ASSERT_GE(frames.size(), 40u);
    for (const std::string& line : frames) EXPECT_EQ(line.rfind("object ", 0), 0u) << line;
    const std::vector<std::string> pngs = testing_support::folder_names(dir + "/frames");
    EXPECT_EQ(pngs.size(), frames.size());
    EXPECT_EQ(pngs.back(), "object-" + std::string(4 - std::to_string(frames.size() - 1).size(), '0') +
                               std::to_string(frames.size() - 1) + ".png");
    // The chip's log, and its captures closed with their lengths.
    const std::vector<std::string> writes = testing_support::read_lines(dir + "/run.opl");
    ASSERT_FALSE(writes.empty());
    for (const std::string& w : writes) {
      unsigned tick = 0, reg = 0, val = 0;
      EXPECT_EQ(std::sscanf(w.c_str(), "%u %x %x", &tick, &reg, &val), 3) << w;
    }
    const std::string dro = testing_support::read_file(dir + "/run.dro");
    ASSERT_GT(dro.size(), 26u);
    EXPECT_EQ(dro.substr(0, 8), "DBRAWOPL");
    EXPECT_GT(le32_at(dro, 16), 1000u) << "a DRO shorter than a second";
    const std::string vgm = testing_support::read_file(dir + "/run.vgm");
    ASSERT_GT(vgm.size(), 0x40u);
    EXPECT_EQ(vgm.substr(0, 4), "Vgm ");
    EXPECT_EQ(le32_at(vgm, 4), vgm.size() - 4) << "the VGM's end offset";
    // The WAV's sizes say the whole file, and it holds more than the seconds shown.
    const std::string wav = testing_support::read_file(dir + "/run.wav");
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(le32_at(wav, 4), wav.size() - 8);
    EXPECT_EQ(le32_at(wav, 40), wav.size() - 44);
    EXPECT_GT(wav.size() - 44, static_cast<std::size_t>(44100 * 4) * frames.size() / 35) << "shorter than the run";
    // The video: a container that reads to its end, with a picture for each frame shown at least.
    EXPECT_GE(video_pictures(dir + "/run.mkv"), static_cast<int64_t>(frames.size()));
    fs::remove_all(dir);
  }
}

// The X server gone mid-run (killed, its machine lost): one line of the player's own, status 1, and
// none of the captures left behind, whole or in part.
TEST_P(XvfbTest, ALostDisplayEndsTheRunWithOneLineAndLeavesNoFile) {
  const std::string dir = testing_support::fresh_folder("lost_display");
  std::vector<std::string> captures = captures_into(dir);
  captures.resize(captures.size() - 2);  // PNG frames are whole files each, as soon as they are written
  ASSERT_TRUE(start(with({"--scene", "object", "--seed", "1", "--scale", "1", "--no-hints"}, captures)));
  ASSERT_TRUE(testing_support::wait_for_bytes(dir, ".run.mkv.", 20000, *player_, 30s)) << "the video never grew";
  const std::string display = x_->display();
  x_->kill_server();
  ASSERT_TRUE(player_->wait_for(20s)) << "the run went on without its display";
  const testing_support::ChildResult r = player_->wait();
  player_.reset();
  EXPECT_TRUE(r.exited) << "killed by signal " << r.signal << "\n" << r.err;
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "flamecube: the connection to the X display " + display + " was lost; the run ends\n");
  EXPECT_EQ(testing_support::folder_names(dir), std::vector<std::string>{}) << "files left behind";
  fs::remove_all(dir);
}

// HOME naming no folder: nothing is made there, the window runs without remembered settings, and
// one line says so, even when a key changes what would be remembered.
TEST_P(XvfbTest, AHomeThatIsNoFolderIsNeitherMadeNorUsed) {
  const std::string home = home_ + "/gone";
  ASSERT_TRUE(start(with(kToTheCredits, {"--scale", "2"}), {{"HOME", home}, {"XDG_CONFIG_HOME", std::nullopt}}));
  ASSERT_TRUE(wait_for_credits());
  key("minus");
  key("q");
  const testing_support::ChildResult r = finish();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(home)) << "a folder was made in place of the home folder";
  EXPECT_EQ(r.err, "flamecube: HOME (" + home +
                       ") is not a folder (No such file or directory): the window's settings are neither read nor "
                       "saved\n");
}

// Under AddressSanitizer, a whole window run (to the credits, every capture, Q) is checked for
// leaks: it reports none but what two system libraries keep at exit (tests/lsan.supp: libdbus from
// SDL_Init, Mesa's GLX and driver). Mesa's driver is unloaded by then, so its allocations are known
// only by the whole stack that called it: the slow unwinder's.
TEST_P(XvfbTest, LeakSanitizerSeesNoLeakOfTheWindowsOwn) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  if (asan == nullptr) GTEST_SKIP() << "for the AddressSanitizer build";
  if (GetParam()) GTEST_SKIP() << "one window run is enough: checked without a window manager";
  const std::string dir = testing_support::fresh_folder("window_leaks");
  // The chip's and the sound's captures (the video's encoder would make the slow run far slower).
  const std::vector<std::string> captures = {"--wav", dir + "/run.wav", "--opl-log",   dir + "/run.opl",
                                             "--dro", dir + "/run.dro", "--frame-log", dir + "/run.log"};
  ASSERT_TRUE(start(with(kToTheCredits, with({"--scale", "1"}, captures)),
                    {{"ASAN_OPTIONS", std::string(asan) + ":detect_leaks=1:fast_unwind_on_malloc=0"},
                     {"LSAN_OPTIONS", "suppressions=" FLAMECUBE_SOURCE_DIR "/tests/lsan.supp:print_suppressions=0"}}));
  ASSERT_TRUE(wait_for_credits(90s));  // every allocation's stack walked: a slow run
  key("q");
  const testing_support::ChildResult r = finish(60s);
  EXPECT_TRUE(r.exited && r.status == 0) << r.status << "\n" << r.err;
  EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << r.err;
  fs::remove_all(dir);
}

}  // namespace
