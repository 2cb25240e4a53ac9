// Tests of the window's pieces that need no window: keys, layout, pacing, cursor blink, overlay, volume ramps.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/common/rgb.h"
#include "platform/player/controls.h"
#include "platform/player/overlay.h"
#include "platform/player/pacer.h"
#include "platform/sdl/audio.h"
#include "platform/sdl/display.h"
#include "platform/sdl/layout.h"
#include "platform/sdl/pixels.h"
#include "platform/sdl/scancode.h"

namespace {

using namespace std::chrono_literals;

// Every row is checked as a press and as a release, and the release must be the press code plus
// 0x80: Escape gives 0x01 and 0x81, F12 gives 0x58 and 0xD8. Left and right Ctrl share 0x1D, so
// two keys may give the same code.
TEST(Scancodes, MainKeysGiveTheirSetOneCodesAndReleasesAdd128) {
  struct Case {
    SDL_Scancode key;
    // The code of the press. The table's largest is 0x58, so adding 0x80 for the release still
    // fits in a byte.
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

// Walks the whole scancode range, unassigned numbers included, because a second key that read as 1
// or 129 would be taken for Escape.
TEST(Scancodes, NoKeyButEscapeReadsAsOneOr129) {
  for (int i = 0; i < SDL_NUM_SCANCODES; ++i) {
    const auto key = static_cast<SDL_Scancode>(i);
    const bool escape = key == SDL_SCANCODE_ESCAPE;
    // Comparing two booleans tests both directions at once: Escape must give 1, and any other key
    // must not.
    EXPECT_EQ(plat::port_code(key, true) == 1, escape) << i;
    EXPECT_EQ(plat::port_code(key, false) == 129, escape) << i;
  }
  // Keys without a set-1 code here.
  EXPECT_EQ(plat::port_code(SDL_SCANCODE_F13, true), 0x00);
  // A key without a code is 0 when pressed, so its release is the bare 0x80, which still differs
  // from Escape's 129.
  EXPECT_EQ(plat::port_code(SDL_SCANCODE_MUTE, false), 0x80);
}

// Builds the key record by hand, so no event has to come from SDL. The empty braces zero whatever
// is not set here, and the defaults stand for a key with no symbol and no modifier held.
SDL_Keysym keysym(SDL_Scancode code, SDL_Keycode sym = SDLK_UNKNOWN, uint16_t mod = 0) {
  SDL_Keysym k{};
  k.scancode = code;
  k.sym = sym;
  k.mod = mod;
  return k;
}

// The rows vary position, symbol and modifiers separately to show which one decides. F1, F11 and
// F12 match with an unknown symbol, so their position is enough, while Q follows the symbol:
// position A with symbol q quits, position Q with symbol a does nothing. Modifiers matter per key
// too, as Ctrl+Q quits but Ctrl+M is left alone.
TEST(Scancodes, ThePlayerKeepsItsOwnKeys) {
  using plat::PlayerKey;
  struct Case {
    SDL_Keysym key;
    PlayerKey want;
  };
  const Case cases[] = {
      {keysym(SDL_SCANCODE_F11), PlayerKey::fullscreen},
      {keysym(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT), PlayerKey::fullscreen},
      {keysym(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RALT), PlayerKey::fullscreen},
      {keysym(SDL_SCANCODE_RETURN, SDLK_RETURN), PlayerKey::none},
      {keysym(SDL_SCANCODE_F12), PlayerKey::screenshot},
      {keysym(SDL_SCANCODE_P, SDLK_p, KMOD_LSHIFT), PlayerKey::pause},
      {keysym(SDL_SCANCODE_TAB, SDLK_TAB), PlayerKey::overlay},
      {keysym(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LALT), PlayerKey::none},  // the desktop's window switch
      {keysym(SDL_SCANCODE_F1), PlayerKey::help},
      {keysym(SDL_SCANCODE_H, SDLK_h), PlayerKey::help},
      {keysym(SDL_SCANCODE_Q, SDLK_q), PlayerKey::quit},
      {keysym(SDL_SCANCODE_Q, SDLK_q, KMOD_LCTRL), PlayerKey::quit},
      {keysym(SDL_SCANCODE_A, SDLK_q), PlayerKey::quit},  // Q where an AZERTY layout has it
      {keysym(SDL_SCANCODE_Q, SDLK_a), PlayerKey::none},
      {keysym(SDL_SCANCODE_M, SDLK_m), PlayerKey::mute},
      {keysym(SDL_SCANCODE_M, SDLK_m, KMOD_RCTRL), PlayerKey::none},
      {keysym(SDL_SCANCODE_EQUALS, SDLK_EQUALS, KMOD_LSHIFT), PlayerKey::volume_up},
      {keysym(SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS), PlayerKey::volume_up},
      {keysym(SDL_SCANCODE_RIGHTBRACKET, SDLK_PLUS), PlayerKey::volume_up},
      {keysym(SDL_SCANCODE_MINUS, SDLK_MINUS), PlayerKey::volume_down},
      {keysym(SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS), PlayerKey::volume_down},
      {keysym(SDL_SCANCODE_R, SDLK_r), PlayerKey::restart},
      {keysym(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), PlayerKey::none},
      {keysym(SDL_SCANCODE_SPACE, SDLK_SPACE), PlayerKey::pause},
      {keysym(SDL_SCANCODE_PERIOD, SDLK_PERIOD), PlayerKey::step_forward},
      {keysym(SDL_SCANCODE_COMMA, SDLK_COMMA), PlayerKey::step_back},
      {keysym(SDL_SCANCODE_LEFT, SDLK_LEFT), PlayerKey::seek_back},
      {keysym(SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_LSHIFT), PlayerKey::seek_forward},
      {keysym(SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_LCTRL), PlayerKey::none},  // the desktop's workspace switch
      {keysym(SDL_SCANCODE_HOME, SDLK_HOME), PlayerKey::start},
      {keysym(SDL_SCANCODE_1, SDLK_1), PlayerKey::picture},
      {keysym(SDL_SCANCODE_2, SDLK_2), PlayerKey::object},
      {keysym(SDL_SCANCODE_3, SDLK_3), PlayerKey::credits},
      {keysym(SDL_SCANCODE_KP_1, SDLK_KP_1), PlayerKey::none},
      {keysym(SDL_SCANCODE_L, SDLK_l), PlayerKey::loop},
  };
  // These calls leave help_open at its default, which is why the table's Escape row expects none
  // while the call after the loop expects close_help.
  for (const Case& c : cases)
    EXPECT_EQ(plat::player_key(c.key), c.want) << SDL_GetScancodeName(c.key.scancode) << " mod " << c.key.mod;
  // Escape is the demo's, but while the keys show it closes them.
  EXPECT_EQ(plat::player_key(keysym(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), /*help_open=*/true), PlayerKey::close_help);
}

// With scale 0 the desktop decides. An exact match counts as fitting, so 800x600 gives 800x600,
// and a desktop smaller than 320x240 still gets 320x240. A given scale is taken as it is, even
// when the desktop is too small: 3 on 800x600 gives 960x720.
TEST(WindowLayout, StartSizeIsTheLargestStandardSizeThatFits) {
  struct Case {
    // 0 leaves the choice to the desktop's size; the other rows expect 320 by 240 times this
    // number, so 5 gives 1600x1200.
    int scale;
    plat::Size desktop, want;
  };
  const Case cases[] = {
      {0, {2560, 1440}, {1600, 1200}}, {0, {1920, 1200}, {1600, 1200}}, {0, {1920, 1080}, {1280, 960}},
      {0, {1024, 768}, {960, 720}},    {0, {800, 600}, {800, 600}},     {0, {200, 100}, {320, 240}},
      {0, {1280, 695}, {880, 660}},    {0, {1366, 740}, {960, 720}},    {0, {700, 1000}, {640, 480}},
      {3, {800, 600}, {960, 720}},     {5, {4000, 3000}, {1600, 1200}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(plat::start_window_size(c.scale, c.desktop), c.want) << c.desktop.w << "x" << c.desktop.h;
}

// The name of a software renderer may stand anywhere in the string, as in the zink row where
// llvmpipe is in brackets. The word LLVM alone proves nothing: the Radeon and SVGA3D strings
// contain it and must count as hardware.
TEST(WindowDrawing, OpenGlInSoftwareIsToldByItsRendererString) {
  struct Case {
    const char* renderer;
    bool software;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Google SwiftShader", true},
      {"SwiftShader Device (Subzero) (0x0000C0DE)", true},
      {"Software Rasterizer", true},
      {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", true},
      {"D3D12 (Microsoft Basic Render Driver)", true},
      {"GDI Generic", true},
      {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
      {"virgl (Intel(R) UHD Graphics 630)", false},
      {"SVGA3D; build: RELEASE;  LLVM;", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::software_gl(c.renderer), c.software) << c.renderer;
  // Starts at a value other than the one asked for first, so the call has to write its result to
  // pass. Going back to automatic then tests the second name the same way.
  plat::Drawing d = plat::Drawing::automatic;
  EXPECT_TRUE(plat::drawing_from_name("cpu", d));
  EXPECT_EQ(d, plat::Drawing::cpu);
  EXPECT_TRUE(plat::drawing_from_name("auto", d));
  EXPECT_EQ(d, plat::Drawing::automatic);
  // An unknown name is reported by the return value; what it leaves in d is not tested here.
  EXPECT_FALSE(plat::drawing_from_name("software", d));
}

TEST(WindowLayout, PictureKeepsFourThirdsWithBlackBars) {
  // The shape already matches, so there are no bars and the picture fills the window.
  EXPECT_EQ(plat::fit_4_3({1600, 1200}), (plat::Rect{0, 0, 1600, 1200}));
  // Height is the limit: 1080 * 4 / 3 = 1440 wide, and the 480 columns left over are split into
  // 240 on either side.
  EXPECT_EQ(plat::fit_4_3({1920, 1080}), (plat::Rect{240, 0, 1440, 1080}));  // bars left and right
  // Width is the limit: 1000 * 3 / 4 = 750 high, which leaves 125 rows above and below.
  EXPECT_EQ(plat::fit_4_3({1000, 1000}), (plat::Rect{0, 125, 1000, 750}));   // bars above and below
  // An output without area must give an empty rectangle.
  EXPECT_EQ(plat::fit_4_3({0, 0}), (plat::Rect{}));
}

// A 320x200 image shown at 4:3 needs pixels 1.2 times as tall as wide, so the factors down and
// across differ. For 1920x1080, 1080 / 200 allows 5 down, and 5 / 1.2 = 4.17 rounds to 4 across.
// That makes 1280x1000, centred at ((1920 - 1280) / 2, (1080 - 1000) / 2) = (320, 40).
TEST(WindowLayout, IntegerScalingUsesWholeFactorsNearestFourThirds) {
  struct Case {
    // The image's own size in pixels and the window area it must fit into, both as width and
    // height.
    plat::Size source, out;
    plat::Rect want;
  };
  const Case cases[] = {
      {{320, 200}, {1600, 1200}, {0, 0, 1600, 1200}},     // 5 by 6: exactly 4:3
      {{320, 200}, {1280, 960}, {160, 80, 960, 800}},     // 3 by 4
      {{320, 200}, {1920, 1080}, {320, 40, 1280, 1000}},  // 4 by 5
      {{320, 200}, {960, 720}, {0, 60, 960, 600}},        // 3 by 3 (2.5 rounds up)
      {{640, 400}, {1600, 1200}, {160, 200, 1280, 800}},  // 3 across would not fit: 2 by 2
      {{320, 200}, {330, 1200}, {5, 500, 320, 200}},      // narrow: the shape wins over the height
      {{320, 200}, {200, 150}, {0, 0, 200, 150}},         // smaller than the image: the 4:3 fit
  };
  for (const Case& c : cases) EXPECT_EQ(plat::integer_fit(c.source, c.out), c.want) << c.out.w << "x" << c.out.h;
  // Sharp and smooth scaling both fill the 4:3 area, so they share one rectangle. The integer row
  // for the same window above is smaller, 1280x1000.
  EXPECT_EQ(plat::picture_rect(plat::Scaling::sharp, {320, 200}, {1920, 1080}), (plat::Rect{240, 0, 1440, 1080}));
  EXPECT_EQ(plat::picture_rect(plat::Scaling::smooth, {320, 200}, {1920, 1080}), (plat::Rect{240, 0, 1440, 1080}));
  // Begins as sharp so that the change to integer shows the name was really stored.
  plat::Scaling s = plat::Scaling::sharp;
  EXPECT_TRUE(plat::scaling_from_name("integer", s));
  EXPECT_EQ(s, plat::Scaling::integer);
  EXPECT_FALSE(plat::scaling_from_name("nearest", s));
}

TEST(WindowLayout, TheStatusPanelSitsInTheBottomRightCornerOverTheBars) {
  // The panel's unscaled size. The expected corners include a margin of 8: 640 - 104 - 8 = 528 and
  // 480 - 72 - 8 = 400. At 4K the margin doubles along with the panel: 3840 - 208 - 16 = 3616.
  const plat::Size panel{104, 72};
  // A 4:3 window: the panel is over the picture's bottom-right corner, far from the credits' rows.
  EXPECT_EQ(plat::corner_panel({640, 480}, plat::fit_4_3({640, 480}), panel), (plat::Rect{528, 400, 104, 72}));
  // Wide: over the right bar, which is wide enough for it.
  const plat::Rect wide = plat::corner_panel({1920, 1080}, plat::fit_4_3({1920, 1080}), panel);
  // The picture starts at 240 and is 1440 wide, so it ends at 1680. The 240 columns to its right
  // have room for the panel's 104.
  EXPECT_GE(wide.x, 240 + 1440);
  // 4K: twice as large, still in the bar.
  EXPECT_EQ(plat::corner_panel({3840, 2160}, plat::fit_4_3({3840, 2160}), panel), (plat::Rect{3616, 2000, 208, 144}));
  // Tall: in the bar below the picture.
  const plat::Rect tall = plat::corner_panel({800, 1200}, plat::fit_4_3({800, 1200}), panel);
  // The picture is 800x600 and starts at row 300, so the lower bar begins at row 900.
  EXPECT_GE(tall.y, 300 + 600);
  // Larger than a tiny window: pinned to its top-left corner rather than off the screen.
  EXPECT_EQ(plat::corner_panel({100, 50}, plat::fit_4_3({100, 50}), panel), (plat::Rect{0, 0, 104, 72}));
  // The help panel shrinks to fit, keeping its shape.
  EXPECT_EQ(plat::centred_panel({320, 240}, plat::fit_4_3({320, 240}), {640, 240}), (plat::Rect{0, 60, 320, 120}));
}

// Unlike integer_fit, the stage may be larger than the window, because a later step shrinks it.
// The two factors are rounded separately, each to the nearest whole number.
TEST(WindowLayout, StageUsesTheNearestWholeFactors) {
  // 960 by 720: 3 across, 3.6 down becomes 4; the linear step then shrinks 800 rows to 720.
  EXPECT_EQ(plat::integer_stage({320, 200}, {960, 720}), (plat::Size{960, 800}));
  // 1600 by 1200 is exactly 5 by 6: the stage is the picture itself.
  EXPECT_EQ(plat::integer_stage({320, 200}, {1600, 1200}), (plat::Size{1600, 1200}));
  // Across 960 / 640 = 1.5 and down 720 / 400 = 1.8, and both round to 2.
  EXPECT_EQ(plat::integer_stage({640, 400}, {960, 720}), (plat::Size{1280, 800}));
  EXPECT_EQ(plat::integer_stage({320, 200}, {200, 150}), (plat::Size{320, 200}));  // never below 1
}

// Deadline n is the first frame's time plus n * 1000000000 / 35 ns, cut to whole nanoseconds.
// Adding a cut step of 28571428 ns 2655 times would end 1517 ns early, which the exact comparison
// below would catch.
TEST(Pacer, DeadlinesAreExactMultiplesOfTheFrameTime) {
  plat::Pacer pacer(35);
  // Times are passed in rather than read from the clock, so the test needs no sleeping and gives
  // the same result on any machine.
  const auto t0 = plat::Pacer::Clock::time_point{} + 100s;
  EXPECT_EQ(pacer.next(t0), t0);  // the first frame at once
  EXPECT_EQ(pacer.next(t0 + 1ms), t0 + 28571428ns);
  plat::Pacer::Clock::time_point d{};
  // Every call is made at the moment the previous deadline fell due, so the caller is on time
  // throughout. The int64_t keeps the product, up to 2654 * 1000000000, from overflowing an int.
  for (int n = 2; n <= 2655; ++n) d = pacer.next(t0 + std::chrono::nanoseconds(int64_t{n - 1} * 1000000000 / 35));
  EXPECT_EQ(d, t0 + 75857142857ns);  // 2655 / 35 s, no accumulated rounding
  // A caller that keeps up must not cause a new schedule; one would move the later deadlines off
  // the exact multiples.
  EXPECT_EQ(pacer.reanchors(), 0u);
}

TEST(Pacer, ALateFrameStartsANewScheduleInsteadOfRushing) {
  plat::Pacer pacer(35);
  const auto t0 = plat::Pacer::Clock::time_point{} + 100s;
  // This first call fixes the start of the schedule, so the result itself is not needed.
  pacer.next(t0);
  // Three frames late is still caught up; more than that is not.
  EXPECT_EQ(pacer.next(t0 + 100ms), t0 + 28571428ns);
  // The next deadline due is t0 + 57 ms, so this is about 443 ms late, over 15 frames. The call at
  // 100 ms was only 71 ms late, or 2.5 frames, and kept the schedule.
  const auto late = t0 + 500ms;
  EXPECT_EQ(pacer.next(late), late);
  // The new schedule counts from the late frame, so the next deadline is one full frame after it
  // and the missed frames are dropped.
  EXPECT_EQ(pacer.next(late), late + 28571428ns);
  EXPECT_EQ(pacer.reanchors(), 1u);
  // After an explicit reanchor the next call behaves like a first frame and gives back the time it
  // was passed.
  pacer.reanchor();
  EXPECT_EQ(pacer.next(late + 1s), late + 1s);
  // A rate of 0 means no pacing: each call returns the time it was given, so there is nothing to
  // wait for.
  plat::Pacer unpaced(0);
  EXPECT_EQ(unpaced.next(t0), t0);
  EXPECT_EQ(unpaced.next(t0), t0);
}

// Elapsed time is counted in whole 60 Hz refreshes, and the cursor shows during even groups of 16.
// At 533 ms that is refresh 31, in group 1 and off; at 534 ms it is refresh 32, in group 2 and on
// again.
TEST(CursorBlink, SixteenRefreshesOnAndSixteenOff) {
  EXPECT_TRUE(plat::cursor_blink_on(0ms));
  EXPECT_TRUE(plat::cursor_blink_on(266ms));   // 15.96 refreshes of 60 Hz
  EXPECT_FALSE(plat::cursor_blink_on(267ms));  // 16.02
  EXPECT_FALSE(plat::cursor_blink_on(533ms));
  EXPECT_TRUE(plat::cursor_blink_on(534ms));        // the second period: about 1.9 Hz
  EXPECT_TRUE(plat::cursor_blink_on(10s + 667ms));  // 640 refreshes: 20 whole periods
}

TEST(Overlay, StatusLinesShowWhatIsOnAndNothingElse) {
  plat::Status s;
  EXPECT_TRUE(plat::status_lines(s).empty());
  s.paused = true;
  EXPECT_EQ(plat::status_lines(s), (std::vector<std::string>{"paused"}));  // without Tab too
  // Resets every field, so the pause set above cannot leak into the next case.
  s = {};
  s.details = true;
  s.stage = "object";
  s.frame = 12;
  // Shown with one decimal, so 35.04 reads "35.0 fps".
  s.fps = 35.04;
  s.song_step = 17;
  s.hint = true;
  s.notice = "volume 70%";
  // The order of the lines is fixed and does not follow the assignments above: the notice and the
  // hint come before the details.
  EXPECT_EQ(plat::status_lines(s),
            (std::vector<std::string>{"volume 70%", "F1 help", "object frame 12", "35.0 fps", "song step 17"}));
  s = {};
  s.details = true;
  // The stage named "wait" is shown as "credits" and without a frame number. No fps line is
  // expected either, since that field keeps its default after the reset.
  s.stage = "wait";
  s.song_step = 128;
  s.paused = true;
  EXPECT_EQ(plat::status_lines(s), (std::vector<std::string>{"credits", "song step 128", "paused"}));
}

// The timeline: the scenes as segments as long as they last, the place marked, its moment.
TEST(Overlay, TheTimelineShowsTheScenesAndThePlace) {
  // 350 frames of the picture scene (10 s), 700 of the object scene (20 s), then a 30 s wait: a
  // column is 4 s.
  const plat::Timeline t({35, 350, 700, 30 * 1193182 / 65536});
  using S = plat::Place::Stage;
  struct Case {
    plat::Place place;
    std::vector<std::string> want;
  };
  // The expected marks fit a place measured within its own scene. Object frame 350 of 700 is half
  // of that scene's 5 columns, 2.5 cut to 2, and the scene starts at column 2, so the mark stands
  // at column 4, counting from 0.
  const Case cases[] = {
      {{S::picture, 0}, {"[#-=====........]", "0:00.0 / 1:00.0"}},
      {{S::object, 350}, {"[--==#==........]", "0:20.0 / 1:00.0"}},
      {{S::wait, 364}, {"[--=====.....#..]", "0:49.9 / 1:00.0"}},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::timeline_lines(t, c.place), c.want) << plat::place_text(c.place);
  plat::Status s;
  s.details = true;
  s.stage = "object";
  s.timeline = plat::timeline_lines(t, {S::object, 350});
  EXPECT_EQ(plat::status_lines(s).back(), "0:20.0 / 1:00.0") << "Tab's lines end with the timeline";
}

TEST(Overlay, PanelsAreLinesOfTheConsoleFontOnATranslucentGround) {
  const plat::OverlayImage image = plat::render_panel({"ab", "abcd"});
  // The longest line sets the width: 4 characters of 8 pixels plus 8 of margin in all. The height
  // is two lines of 16 plus the same margin.
  EXPECT_EQ(image.width, 4 * 8 + 8);
  EXPECT_EQ(image.height, 2 * 16 + 8);
  const auto ink = std::count(image.argb.begin(), image.argb.end(), 0xFFFFFFFFu);
  EXPECT_GT(ink, 50);
  // Text pixels and ground pixels together must make up the whole image, so no third colour, such
  // as a smoothed edge, may appear.
  EXPECT_EQ(std::count(image.argb.begin(), image.argb.end(), 0xA0000000u) + ink, static_cast<long>(image.argb.size()));
  // With no lines there is no panel, which a width of 0 tells the caller.
  EXPECT_EQ(plat::render_panel({}).width, 0);
  const std::vector<std::string> help = plat::help_lines({{"F1, H", "help"}, {"Escape", "shorten"}});
  // Stops the test here if lines are missing, because indexing past the end of the vector below
  // would be undefined.
  ASSERT_GE(help.size(), 4u);
  // Keys are padded to a common column: "Escape" has 6 letters and 3 spaces after it, "F1, H" has
  // 5 characters and 4 spaces.
  EXPECT_EQ(help[2], "  F1, H    help");
  EXPECT_EQ(help[3], "  Escape   shorten");
}

TEST(Fader, RampsInsteadOfJumpingAndLeavesFullVolumeAlone) {
  constexpr int kRate = 44100;
  // Samples of the two channels alternate, so a frame is two values and apply is given size() / 2
  // as its count. 4410 frames at 44100 Hz are 100 ms, well over the length of the ramp.
  std::vector<int16_t> block(2 * 4410, 1624);  // 100 ms of a held level, both channels
  plat::Fader fader(kRate, 1.0f);
  std::vector<int16_t> same = block;
  // The fader was made at gain 1 and is asked for 1, so there is no ramp and the samples must not
  // be altered even by rounding.
  fader.apply(same.data(), same.size() / 2, 1.0f);
  EXPECT_EQ(same, block);  // bit for bit
  fader.apply(block.data(), block.size() / 2, 0.0f);
  // Down to silence in 30 ms (1323 frames), never more than a step of 2 between samples.
  int largest = 0;
  // Steps back by 2 to compare with the previous sample of the same channel. 1624 over 1323 frames
  // falls by about 1.23 a frame, so rounded neighbours differ by 2 at the most.
  for (std::size_t i = 2; i < block.size(); ++i) largest = std::max(largest, std::abs(block[i] - block[i - 2]));
  EXPECT_LE(largest, 2);
  // Frame 1300 is just before the end of the 1323-frame ramp and must still sound; frame 1330 is
  // just after it and must be silent.
  EXPECT_NE(block[2 * 1300], 0);
  EXPECT_EQ(block[2 * 1330], 0);
  EXPECT_EQ(fader.gain(), 0.0f);
  // Half-way volume is reached in proportion: 15 ms.
  std::vector<int16_t> up(2 * 4410, 1000);
  // The fader still stands at gain 0 from the call before, so this ramp goes upward. At the same
  // rate 0.25 takes a quarter of 1323 frames, about 331: frame 300 is still below 1000 * 0.25 =
  // 250, and frame 340 has reached it.
  fader.apply(up.data(), up.size() / 2, 0.25f);
  EXPECT_LT(up[2 * 300], 250);
  EXPECT_EQ(up[2 * 340], 250);
  // Gain does not follow the percentage in a straight line: 50 gives 0.25, the square of one half,
  // while both ends stay exact.
  EXPECT_NEAR(plat::volume_gain(50), 0.25, 1e-9);
  EXPECT_EQ(plat::volume_gain(100), 1.0);
  EXPECT_EQ(plat::volume_gain(0), 0.0);
}

}  // namespace
