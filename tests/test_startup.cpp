// Tests of the start-up tables, the palettes, out-of-memory handling and the run sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "demo/dbuffer.h"
#include "demo/musik2.h"
#include "demo/render.h"
#include "support/fake_host.h"

using namespace demo;
using testing_support::DemoTest;

// Pins the contents of the sine and cosine tables and the two palettes, then runs the whole
// program in-process through run_main on an emulated machine. RunTest records the machine's trace
// events as strings, and its tests judge a run by the order and number of those events, the text
// screen left behind and the count of idle ticks. Keys are scheduled before the run starts, since
// run_main returns only after its final wait has ended. Tests that loop over cases call SetUp and
// TearDown themselves, so that one case's trace cannot leak into the next.
TEST(Tables, FollowFromTheConstant31415InSinglePrecision) {
  make_tables();
  struct Row {
    int i;
    float s, c;
  };
  // The angles are slightly short of the true ones: 90 degrees becomes 1.57075, about 0.0000463
  // below half of pi, which is the cosine expected there.
  const Row rows[] = {{0, 0.0f, 1.0f},
                      {30, 0.49998662f, 0.86603314f},
                      {45, 0.70709038f, 0.70712316f},
                      {90, 1.0f, 4.6326793e-05f},
                      {180, 9.2653587e-05f, -1.0f},
                      {270, -1.0f, -1.3898038e-04f},
                      {359, -0.017637171f, 0.99984443f}};
  for (const Row& r : rows) {
    EXPECT_FLOAT_EQ(sintab[r.i], r.s) << r.i;
    EXPECT_FLOAT_EQ(costab[r.i], r.c) << r.i;
    // The sine is taken in double precision and narrowed once; computing it in float could miss
    // this exact comparison.
    EXPECT_EQ(sintab[r.i], static_cast<float>(std::sin(r.i * 3.1415 / 180.0)));
  }
  EXPECT_NE(costab[90], 0.0f);
}

class PaletteTest : public DemoTest {
 protected:
  // The palette is a flat array of red, green and blue, so entry 255 occupies elements 765 to 767.
  std::array<int, 3> entry(int i) {
    const auto& p = plat::pc().machine.video.palette();
    return {p[static_cast<std::size_t>(3 * i)], p[static_cast<std::size_t>(3 * i + 1)],
            p[static_cast<std::size_t>(3 * i + 2)]};
  }
};

TEST_F(PaletteTest, FirePaletteAndPicturePaletteEntries) {
  struct Row {
    bool second;
    int index;
    std::array<int, 3> rgb;
  };
  // The samples sit on both sides of each turn in a ramp, where an index that is off by one shows:
  // red reaches 63 at entry 64 and green starts at 65.
  const Row rows[] = {
      {false, 1, {0, 0, 0}},     {false, 2, {1, 0, 0}},     {false, 63, {62, 0, 0}},   {false, 64, {63, 0, 0}},
      {false, 65, {63, 1, 0}},   {false, 111, {63, 61, 0}}, {false, 112, {63, 63, 0}}, {false, 113, {63, 63, 0}},
      {false, 160, {63, 32, 0}}, {false, 207, {63, 1, 0}},  {false, 208, {63, 0, 0}},  {false, 209, {62, 0, 0}},
      {false, 253, {4, 0, 0}},   {false, 254, {3, 0, 0}},   {true, 2, {0, 0, 0}},      {true, 3, {0, 0, 1}},
      {true, 127, {0, 0, 62}},   {true, 128, {0, 0, 63}},   {true, 130, {0, 0, 63}},   {true, 255, {62, 62, 63}},
  };
  pal();
  for (const Row& r : rows) {
    if (!r.second) {
      EXPECT_EQ(entry(r.index), r.rgb) << "pal " << r.index;
    }
  }
  // Both functions write the same palette, so the rows of pal had to be checked before this call
  // replaces them.
  pal2();
  for (const Row& r : rows) {
    if (r.second) {
      EXPECT_EQ(entry(r.index), r.rgb) << "pal2 " << r.index;
    }
  }
}

TEST_F(PaletteTest, PalLeavesEntry255AsPal2SetIt) {
  pal2();
  pal();
  EXPECT_EQ(entry(255), (std::array<int, 3>{62, 62, 63}));
}

class RunTest : public DemoTest {
 protected:
  // Clearing the trace here gives each case of a looping test its own event counts.
  void SetUp() override {
    DemoTest::SetUp();
    trace.clear();
    plat::pc().hooks.trace = [this](const std::string& e) { trace.push_back(e); };
    runopts.picture = runopts.object = false;
  }
  bool traced(const std::string& e) const { return std::find(trace.begin(), trace.end(), e) != trace.end(); }
  std::vector<std::string> trace;
};

TEST_F(RunTest, EveryAllocationFailureEndsTheRunWithStatusOne) {
  // Allocations in order: zbuffer1, zbuffer2, plasma (setup), page2, page3 (initdb).
  for (int n = 1; n <= 5; ++n) {
    SetUp();
    plat::pc().machine.memory.fail_allocation(n);
    EXPECT_EQ(run_main(), 1) << n;
    const bool in_setup = n <= 3;
    // Only the first three failures print the message: with n = 4 the run still exits with 1, but
    // nothing is written.
    EXPECT_EQ(out, in_setup ? "sKAFFA mERA mINNE." : "") << n;
    EXPECT_FALSE(traced("mode 13")) << n;  // the display is still in text mode
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "exit 1"), 1);
    // No allocation is tried after the failing one.
    EXPECT_EQ(std::count_if(trace.begin(), trace.end(), [](const std::string& e) { return e.rfind("alloc", 0) == 0; }),
              n);
    TearDown();
  }
}

TEST_F(RunTest, RunsItsStepsInOrderAndReleasesEverything) {
  plat::pc().run.add_key({plat::kStageWait, 3, 1});  // Escape down on the wait's third tick
  EXPECT_EQ(run_main(), 0);
  const std::vector<std::string> expected_modes = {"mode 13", "mode 13", "mode 3"};
  std::vector<std::string> modes;
  std::copy_if(trace.begin(), trace.end(), std::back_inserter(modes),
               [](const std::string& e) { return e.rfind("mode", 0) == 0; });
  EXPECT_EQ(modes, expected_modes);
  // Gives the position of an event's first occurrence, or the trace's length if it is absent.
  // Being after the wait at the first free therefore places all the frees after it.
  const auto at = [this](const std::string& e) { return std::find(trace.begin(), trace.end(), e) - trace.begin(); };
  EXPECT_LT(at("mode 3"), at("cursor 0"));
  EXPECT_LT(at("cursor 0"), at("mark wait"));
  EXPECT_LT(at("mark wait"), at("free"));
  EXPECT_EQ(trace.back(), "cursor 2");
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "free"), 5);
  EXPECT_EQ(plat::pc().machine.memory.live(), 0);
  EXPECT_EQ(host.idles, 3);
}

TEST_F(RunTest, CreditsLayout) {
  plat::pc().run.add_key({plat::kStageWait, 0, 1});
  ASSERT_EQ(run_main(), 0);
  const plat::TextScreen& t = plat::pc().machine.text;
  std::string row1;
  for (int c = 0; c < 80; ++c) row1 += t.at(0, c).ch;
  EXPECT_EQ(row1.substr(0, 71), "This demo is based on realtime calculations. EVERYTHING in this demo is");
  for (int c = 0; c < 80; ++c) {
    // Columns 45 to 55 hold EVERYTHING and the blank after it. The low four bits of an attribute
    // are the foreground colour, 15 for white and 4 for red.
    const bool white = c >= 45 && c < 56;
    if (c < 71) {
      EXPECT_EQ(t.at(0, c).attr & 0x0F, white ? 15 : 4) << c;
    }
  }
  std::string row2;
  for (int c = 0; c < 24; ++c) row2 += t.at(1, c).ch;
  EXPECT_EQ(row2, "coded by MELB & QAN.    ");
  EXPECT_EQ(t.at(1, 9).attr & 0x0F, 15);   // M of the first name
  EXPECT_EQ(t.at(1, 14).attr & 0x0F, 4);   // &
  EXPECT_EQ(t.at(1, 16).attr & 0x0F, 15);  // Q
  EXPECT_EQ(t.at(2, 0).ch, ' ');
  std::string row4;
  for (int c = 0; c < 53; ++c) row4 += t.at(3, c).ch;
  EXPECT_EQ(row4, "Greets to every one we know, you know who you are... ");
  EXPECT_EQ(t.cursor_row(), 5);  // row 6, column 54 counted from 1
  EXPECT_EQ(t.cursor_col(), 53);
  EXPECT_EQ(t.cursor_shape(), 2);  // restored at the very end
  // The dump drops trailing blanks, so the space that precedes the cursor in the fourth row does
  // not appear here.
  EXPECT_EQ(t.dump(false),
            "This demo is based on realtime calculations. EVERYTHING in this demo is\n"
            "coded by MELB & QAN.\n\nGreets to every one we know, you know who you are...\n");
}

TEST_F(RunTest, FinalWaitEndsOnEscapeDownOnly) {
  struct Case {
    uint8_t code;  // the port's value from the wait's start
    bool ends_at_once;
  };
  // 129 is Escape's code with the release bit 128 added, so letting go of the key must not count
  // as pressing it.
  const Case cases[] = {{1, true}, {129, false}, {0x1C, false}, {0, false}};
  for (const Case& c : cases) {
    SetUp();
    plat::pc().machine.keyboard.set(c.code);
    // A new press on the third tick ends it (the song's first step would only sound on the fourth).
    plat::pc().run.add_key({plat::kStageWait, 3, 1});
    ASSERT_EQ(run_main(), 0);
    EXPECT_EQ(host.idles, c.ends_at_once ? 0 : 3) << int(c.code);
    TearDown();
  }
}

TEST_F(RunTest, FinalWaitEndsAtOnceWhenTheSongStandsAtItsStartOrMiddle) {
  for (uint16_t pos : {2, 258}) {
    SetUp();
    sngcnt.store(pos);
    // This late key is only a fallback: if the position did not end the wait, the run would still
    // finish and the idle count would show it.
    plat::pc().run.add_key({plat::kStageWait, 2000, 1});
    ASSERT_EQ(run_main(), 0);
    // With music the position moves on from here; the wait saw it before any tick.
    EXPECT_EQ(host.idles, 0) << pos;
    TearDown();
  }
}
