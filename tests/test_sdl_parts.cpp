// Tests of the window's pieces that need no window: scan codes, layout, pacing, cursor blink, overlay text.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/common/rgb.h"
#include "platform/sdl/layout.h"
#include "platform/sdl/overlay.h"
#include "platform/sdl/pacer.h"
#include "platform/sdl/pixels.h"
#include "platform/sdl/scancode.h"

namespace {

using namespace std::chrono_literals;

TEST(Scancodes, MainKeysGiveTheirSetOneCodesAndReleasesAdd128) {
  struct Case {
    SDL_Scancode key;
    uint8_t code;
  };
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, 0x01},
      {SDL_SCANCODE_1, 0x02},
      {SDL_SCANCODE_0, 0x0B},
      {SDL_SCANCODE_BACKSPACE, 0x0E},
      {SDL_SCANCODE_TAB, 0x0F},
      {SDL_SCANCODE_Q, 0x10},
      {SDL_SCANCODE_P, 0x19},
      {SDL_SCANCODE_RETURN, 0x1C},
      {SDL_SCANCODE_LCTRL, 0x1D},
      {SDL_SCANCODE_A, 0x1E},
      {SDL_SCANCODE_L, 0x26},
      {SDL_SCANCODE_LSHIFT, 0x2A},
      {SDL_SCANCODE_Z, 0x2C},
      {SDL_SCANCODE_M, 0x32},
      {SDL_SCANCODE_RSHIFT, 0x36},
      {SDL_SCANCODE_LALT, 0x38},
      {SDL_SCANCODE_SPACE, 0x39},
      {SDL_SCANCODE_CAPSLOCK, 0x3A},
      {SDL_SCANCODE_F1, 0x3B},
      {SDL_SCANCODE_F10, 0x44},
      {SDL_SCANCODE_F11, 0x57},
      {SDL_SCANCODE_F12, 0x58},
      {SDL_SCANCODE_KP_7, 0x47},
      {SDL_SCANCODE_KP_PERIOD, 0x53},
      // Extended keys read as the code after their E0 prefix.
      {SDL_SCANCODE_UP, 0x48},
      {SDL_SCANCODE_LEFT, 0x4B},
      {SDL_SCANCODE_RIGHT, 0x4D},
      {SDL_SCANCODE_DOWN, 0x50},
      {SDL_SCANCODE_RCTRL, 0x1D},
      {SDL_SCANCODE_RALT, 0x38},
      {SDL_SCANCODE_KP_ENTER, 0x1C},
      {SDL_SCANCODE_HOME, 0x47},
      {SDL_SCANCODE_DELETE, 0x53},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::port_code(c.key, true), c.code) << SDL_GetScancodeName(c.key);
    EXPECT_EQ(plat::port_code(c.key, false), c.code + 0x80) << SDL_GetScancodeName(c.key);
  }
}

TEST(Scancodes, NoKeyButEscapeReadsAsOneOr129) {
  for (int i = 0; i < SDL_NUM_SCANCODES; ++i) {
    const auto key = static_cast<SDL_Scancode>(i);
    const bool escape = key == SDL_SCANCODE_ESCAPE;
    EXPECT_EQ(plat::port_code(key, true) == 1, escape) << i;
    EXPECT_EQ(plat::port_code(key, false) == 129, escape) << i;
  }
  // Keys without a set-1 code here.
  EXPECT_EQ(plat::port_code(SDL_SCANCODE_F13, true), 0x00);
  EXPECT_EQ(plat::port_code(SDL_SCANCODE_MUTE, false), 0x80);
}

TEST(Scancodes, ThePlayerKeepsItsOwnKeys) {
  EXPECT_EQ(plat::player_key(SDL_SCANCODE_F11, 0), plat::PlayerKey::fullscreen);
  EXPECT_EQ(plat::player_key(SDL_SCANCODE_RETURN, KMOD_LALT), plat::PlayerKey::fullscreen);
  EXPECT_EQ(plat::player_key(SDL_SCANCODE_KP_ENTER, KMOD_RALT), plat::PlayerKey::fullscreen);
  EXPECT_EQ(plat::player_key(SDL_SCANCODE_RETURN, 0), plat::PlayerKey::none);
  EXPECT_EQ(plat::player_key(SDL_SCANCODE_F12, 0), plat::PlayerKey::screenshot);
  EXPECT_EQ(plat::player_key(SDL_SCANCODE_P, KMOD_LSHIFT), plat::PlayerKey::pause);
  EXPECT_EQ(plat::player_key(SDL_SCANCODE_TAB, 0), plat::PlayerKey::overlay);
  EXPECT_EQ(plat::player_key(SDL_SCANCODE_ESCAPE, 0), plat::PlayerKey::none);
}

TEST(WindowLayout, StartSizeIsTheLargestStandardSizeThatFits) {
  struct Case {
    int scale;
    plat::Size desktop, want;
  };
  const Case cases[] = {
      {0, {2560, 1440}, {1600, 1200}}, {0, {1920, 1200}, {1600, 1200}}, {0, {1920, 1080}, {1280, 960}},
      {0, {1024, 768}, {960, 720}},    {0, {800, 600}, {640, 480}},     {0, {200, 100}, {320, 240}},
      {3, {800, 600}, {960, 720}},     {5, {4000, 3000}, {1600, 1200}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(plat::start_window_size(c.scale, c.desktop), c.want) << c.desktop.w << "x" << c.desktop.h;
}

TEST(WindowLayout, PictureKeepsFourThirdsWithBlackBars) {
  EXPECT_EQ(plat::fit_4_3({1600, 1200}), (plat::Rect{0, 0, 1600, 1200}));
  EXPECT_EQ(plat::fit_4_3({1920, 1080}), (plat::Rect{240, 0, 1440, 1080}));  // bars left and right
  EXPECT_EQ(plat::fit_4_3({1000, 1000}), (plat::Rect{0, 125, 1000, 750}));   // bars above and below
  EXPECT_EQ(plat::fit_4_3({0, 0}), (plat::Rect{}));
}

TEST(WindowLayout, StageUsesTheNearestWholeFactors) {
  // 960 by 720: 3 across, 3.6 down becomes 4; the linear step then shrinks 800 rows to 720.
  EXPECT_EQ(plat::integer_stage({320, 200}, {960, 720}), (plat::Size{960, 800}));
  // 1600 by 1200 is exactly 5 by 6: the stage is the picture itself.
  EXPECT_EQ(plat::integer_stage({320, 200}, {1600, 1200}), (plat::Size{1600, 1200}));
  EXPECT_EQ(plat::integer_stage({640, 400}, {960, 720}), (plat::Size{1280, 800}));
  EXPECT_EQ(plat::integer_stage({320, 200}, {200, 150}), (plat::Size{320, 200}));  // never below 1
}

TEST(Pacer, DeadlinesAreExactMultiplesOfTheFrameTime) {
  plat::Pacer pacer(35);
  const auto t0 = plat::Pacer::Clock::time_point{} + 100s;
  EXPECT_EQ(pacer.next(t0), t0);  // the first frame at once
  EXPECT_EQ(pacer.next(t0 + 1ms), t0 + 28571428ns);
  plat::Pacer::Clock::time_point d{};
  for (int n = 2; n <= 2655; ++n) d = pacer.next(t0 + std::chrono::nanoseconds(int64_t{n - 1} * 1000000000 / 35));
  EXPECT_EQ(d, t0 + 75857142857ns);  // 2655 / 35 s, no accumulated rounding
  EXPECT_EQ(pacer.reanchors(), 0u);
}

TEST(Pacer, ALateFrameStartsANewScheduleInsteadOfRushing) {
  plat::Pacer pacer(35);
  const auto t0 = plat::Pacer::Clock::time_point{} + 100s;
  pacer.next(t0);
  // Three frames late is still caught up; more than that is not.
  EXPECT_EQ(pacer.next(t0 + 100ms), t0 + 28571428ns);
  const auto late = t0 + 500ms;
  EXPECT_EQ(pacer.next(late), late);
  EXPECT_EQ(pacer.next(late), late + 28571428ns);
  EXPECT_EQ(pacer.reanchors(), 1u);
  pacer.reanchor();
  EXPECT_EQ(pacer.next(late + 1s), late + 1s);
  plat::Pacer unpaced(0);
  EXPECT_EQ(unpaced.next(t0), t0);
  EXPECT_EQ(unpaced.next(t0), t0);
}

TEST(CursorBlink, SixteenRefreshesOnAndSixteenOff) {
  EXPECT_TRUE(plat::cursor_blink_on(0ms));
  EXPECT_TRUE(plat::cursor_blink_on(266ms));   // 15.96 refreshes of 60 Hz
  EXPECT_FALSE(plat::cursor_blink_on(267ms));  // 16.02
  EXPECT_FALSE(plat::cursor_blink_on(533ms));
  EXPECT_TRUE(plat::cursor_blink_on(534ms));        // the second period: about 1.9 Hz
  EXPECT_TRUE(plat::cursor_blink_on(10s + 667ms));  // 640 refreshes: 20 whole periods
}

TEST(Overlay, LineNamesSceneFrameRateAndSongStep) {
  EXPECT_EQ(plat::overlay_line("object", 12, 35.04, 17, false), "object  frame 12  35.0 fps  step 17");
  EXPECT_EQ(plat::overlay_line("picture", 3, 0, -1, false), "picture  frame 3  0.0 fps");
  EXPECT_EQ(plat::overlay_line("wait", 0, 0, 128, true), "wait  step 128  paused");
  const plat::OverlayImage image = plat::render_overlay("ab");
  EXPECT_EQ(image.width, 2 * 8 + 8);
  EXPECT_EQ(image.height, 16 + 8);
}

}  // namespace
