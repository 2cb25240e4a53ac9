// Tests of the picture mesh and the picture scene: the centre's circle, the shrink, the picture's
// placement and texture copy, the phases and Escape, the angle's wrap and the generator's seed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "demo/dbuffer.h"
#include "demo/mcga.h"
#include "demo/render.h"
#include "demo/rtl.h"
#include "demo/scenes.h"
#include "support/fake_host.h"

using namespace demo;
using testing_support::DemoTest;

namespace {

// What a presented frame of the scene shows of the state.
struct Seen {
  int32_t turn;
  uint8_t sinkpos;
  s_dott centre;
  s_dott corner0;
};

// The run-time library's generator, from its formula, in 64-bit arithmetic.
uint32_t lcg_next(uint32_t state) { return static_cast<uint32_t>((uint64_t{state} * 22695477u + 1u) % 4294967296u); }

}  // namespace

class PictureTest : public DemoTest {
 protected:
  void SetUp() override {
    DemoTest::SetUp();
    setup();
  }
  uint8_t* screen() { return plat::pc().machine.video.memory(); }

  // Runs the scene, keeping what every presented frame saw.
  std::vector<Seen> play() {
    std::vector<Seen> seen;
    plat::pc().hooks.on_frame = [&seen](const plat::Machine&, const plat::RunState&) {
      seen.push_back({turn, sinkpos, dott[2], dott[0]});
    };
    part1();
    plat::pc().hooks.on_frame = nullptr;
    return seen;
  }
  void escape_at(uint32_t frame) { plat::pc().run.add_key({plat::kStagePicture, frame, 1}); }
};

TEST_F(PictureTest, ChangevaluesPutsTheCentreOnItsCircle) {
  struct Case {
    int16_t yrot, x, y;
  };
  const Case cases[] = {{0, 10, 10}, {10, 8, 11}, {90, -9, 10}, {180, -10, -9}, {270, 9, -10}, {350, 11, 8}};
  makebild();
  for (const Case& c : cases) {
    changevalues(c.yrot);
    EXPECT_EQ(dott[2].x1, c.x) << c.yrot;
    EXPECT_EQ(dott[2].y1, c.y) << c.yrot;
    EXPECT_EQ(form[0][2].x1, c.x) << c.yrot;
    EXPECT_EQ(form[0][2].y1, c.y) << c.yrot;
    EXPECT_EQ(dott[2].z1, 0);
    EXPECT_EQ(dott[0].x1, 85);  // only the centre moves
  }
}

TEST_F(PictureTest, MakebildBuildsTheRectangleAroundItsCentre) {
  dott[2].x1 = 33;  // left for changevalues
  dott[2].y1 = -7;
  dott[2].z1 = 5;
  makebild();
  const int16_t rest[5][2] = {{85, 45}, {-85, 45}, {0, 0}, {85, -45}, {-85, -45}};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(form[0][k].x1, rest[k][0]) << k;
    EXPECT_EQ(form[0][k].y1, rest[k][1]) << k;
    EXPECT_EQ(form[0][k].z1, 0) << k;
    if (k != 2) {
      EXPECT_EQ(dott[k].x1, rest[k][0]) << k;
      EXPECT_EQ(dott[k].y1, rest[k][1]) << k;
    }
    EXPECT_EQ(dott[k].z1, 0) << k;
  }
  EXPECT_EQ(dott[2].x1, 33);
  EXPECT_EQ(dott[2].y1, -7);

  const int8_t corners[4][3] = {{0, 1, 2}, {3, 4, 2}, {0, 3, 2}, {1, 4, 2}};
  for (int t = 0; t < 4; ++t) {
    const s_polyg& p = polyg[t];
    EXPECT_EQ(p.d1, corners[t][0]) << t;
    EXPECT_EQ(p.d2, corners[t][1]) << t;
    EXPECT_EQ(p.d3, corners[t][2]) << t;
    EXPECT_EQ(p.u1, rest[p.d1][0] + 85) << t;
    EXPECT_EQ(p.v1, rest[p.d1][1] + 45) << t;
    EXPECT_EQ(p.u2, rest[p.d2][0] + 85) << t;
    EXPECT_EQ(p.v2, rest[p.d2][1] + 45) << t;
    EXPECT_EQ(p.u3, 85) << t;  // the centre, wherever it moves
    EXPECT_EQ(p.v3, 45) << t;
  }
}

TEST_F(PictureTest, Morph2ScalesByTheShrinkTowardZero) {
  struct Case {
    uint8_t sinkpos;
    int16_t yrot;
    s_dott v0, v4, centre;
  };
  const Case cases[] = {
      {2, 0, {84, 44, 0}, {-84, -44, 0}, {9, 9, 0}},
      {240, 0, {4, 2, 0}, {-4, -2, 0}, {0, 0, 0}},
      {0, 180, {84, 44, 0}, {-84, -44, 0}, {-9, -8, 0}},  // even 0 scales by 255/256
      {2, 180, {84, 44, 0}, {-84, -44, 0}, {-9, -8, 0}},
  };
  for (const Case& c : cases) {
    makebild();
    changevalues(c.yrot);
    sinkpos = c.sinkpos;
    morph2();
    const s_dott got[3] = {dott[0], dott[4], dott[2]};
    const s_dott want[3] = {c.v0, c.v4, c.centre};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(got[i].x1, want[i].x1) << int(c.sinkpos) << " " << i;
      EXPECT_EQ(got[i].y1, want[i].y1) << int(c.sinkpos) << " " << i;
      EXPECT_EQ(got[i].z1, want[i].z1) << int(c.sinkpos) << " " << i;
    }
    EXPECT_EQ(dott[1].x1, -c.v0.x1);  // the mirrored corners
    EXPECT_EQ(dott[3].y1, -c.v0.y1);
    EXPECT_EQ(form[0][0].x1, 85);  // the rest positions stay
  }
}

TEST_F(PictureTest, MakerawWritesExactlyThePicturesBytes) {
  for (int i = 0; i < kVideoWindow; ++i) screen()[i] = 7;
  makeraw();
  for (int i = 0; i < kLogoBytes; ++i) ASSERT_EQ(screen()[i], logo[i]) << i;
  for (int i = kLogoBytes; i < kVideoWindow; ++i) ASSERT_EQ(screen()[i], 7) << i;
}

TEST_F(PictureTest, DrawbildShowsTheStoredPictureUpsideDown) {
  // Texture rows 0 to 44 of columns 0 to 84: the stored picture's first rows, left half.
  clrpage(plasma, 0);
  for (int v = 0; v < 45; ++v)
    for (int u = 0; u < 85; ++u) plasma[256 * v + u] = 200;
  makebild();
  dott[2].x1 = dott[2].y1 = 0;
  clrpage(page2, 0);
  clearz();
  drawbild();
  int inside = 0;
  int outside = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      if (page2[320 * y + x] == 0) continue;
      const bool bottom_left = x >= 75 && x <= 160 && y >= 100 && y <= 145;
      (bottom_left ? inside : outside) += 1;
    }
  EXPECT_GT(inside, 85 * 45 * 9 / 10);
  EXPECT_LT(outside, 85 * 45 / 20);  // at most the fill's edge columns and rows
}

TEST_F(PictureTest, TextureIsTheScreensLeft256Columns) {
  // makeraw covers bytes 0 to 27999; a pattern after them shows what the copy reads from the screen.
  for (int i = kLogoBytes; i < kVideoWindow; ++i) screen()[i] = static_cast<uint8_t>(i * 7 + 3);
  for (int i = 51200; i < kPageBytes; ++i) plasma[i] = 0x55;
  escape_at(0);
  part1();
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 256; ++x) {
      const int i = 320 * y + x;
      const uint8_t want = i < kLogoBytes ? logo[i] : static_cast<uint8_t>(i * 7 + 3);
      ASSERT_EQ(plasma[256 * y + x], want) << x << "," << y;
    }
  for (int i = 51200; i < kPageBytes; ++i) ASSERT_EQ(plasma[i], 0) << i;
}

TEST_F(PictureTest, ThreePhasesOf100And120And95Frames) {
  sinkpos = 77;  // cleared only between the first and second phases
  const std::vector<Seen> seen = play();
  ASSERT_EQ(seen.size(), 315u);
  EXPECT_EQ(turn, 315);
  for (int f = 0; f < 315; ++f) {
    const int want = f < 100 ? 77 : f < 220 ? 2 * (f - 99) : 240;
    ASSERT_EQ(seen[f].turn, f + 1) << f;
    ASSERT_EQ(seen[f].sinkpos, want) << f;
  }
  // The mesh shrinks in the second phase only: 85 at rest, 85 * 15 / 256 at the end.
  EXPECT_EQ(seen[99].corner0.x1, 85);
  EXPECT_EQ(seen[100].corner0.x1, 84);
  EXPECT_EQ(seen[219].corner0.x1, 4);
  EXPECT_EQ(seen[314].corner0.x1, 4);
}

TEST_F(PictureTest, EscapeEndsTheSceneOnlyInTheFirstPhase) {
  struct Case {
    uint32_t at;
    std::size_t frames;
    int32_t last_turn;
  };
  const Case cases[] = {{0, 1, 1001}, {99, 100, 1001}, {100, 315, 315}, {250, 315, 315}};
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    escape_at(c.at);
    const std::vector<Seen> seen = play();
    EXPECT_EQ(seen.size(), c.frames) << c.at;
    EXPECT_EQ(turn, c.last_turn) << c.at;
    EXPECT_EQ(host.frames, static_cast<int>(c.frames)) << c.at;
  }
}

TEST_F(PictureTest, EscapeInFrameZeroStillDrawsThatFrameAtAngle10) {
  escape_at(0);
  const std::vector<Seen> seen = play();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].centre.x1, 8);
  EXPECT_EQ(seen[0].centre.y1, 11);
  int lit = 0;
  for (int i = 0; i < kPageBytes; ++i) lit += screen()[i] != 0;
  EXPECT_GT(lit, 0) << "the mesh was drawn and shown";
}

TEST_F(PictureTest, AngleAdvances10PerFrameAndWrapsTo0) {
  const std::vector<Seen> seen = play();
  ASSERT_EQ(seen.size(), 315u);
  for (int f : {35, 71}) {
    EXPECT_EQ(seen[f].centre.x1, 10) << f;  // angle 0, not 360
    EXPECT_EQ(seen[f].centre.y1, 10) << f;
  }
  // The shrink starts from the last angle of the first phase, 280: (11, -8), then 253/256 of it.
  EXPECT_EQ(seen[99].centre.x1, 11);
  EXPECT_EQ(seen[99].centre.y1, -8);
  EXPECT_EQ(seen[100].centre.x1, 10);
  EXPECT_EQ(seen[100].centre.y1, -7);
}

TEST(PictureGenerator, FirstDrawsFollowTheFormula) {
  const uint32_t saved = rand_state;
  crt_srand(1234);
  uint32_t state = 1234;
  const int known[4] = {1356, 29133, 21998, 27018};
  for (int i = 0; i < 4; ++i) {
    state = lcg_next(state);
    const int draw = crt_rand();
    EXPECT_EQ(draw, static_cast<int>((state >> 16) & 0x7FFFu)) << i;
    EXPECT_EQ(draw, known[i]) << i;
    EXPECT_EQ(rand_state, state) << i;
  }
  rand_state = saved;
}

TEST_F(PictureTest, SeedComesFromTheOptionsOrTheClocksLow16Bits) {
  host.clock = 0x12345678;
  escape_at(0);  // no melting frames: nothing draws after the seed
  part1();
  EXPECT_EQ(rand_state, 0x5678u);

  TearDown();
  SetUp();
  host.clock = 0x12345678;
  runopts.seeded = true;
  runopts.seed = 1234;
  escape_at(0);
  part1();
  EXPECT_EQ(rand_state, 1234u);
}

TEST_F(PictureTest, MeltingFramesDraw4000TimesEach) {
  runopts.seeded = true;
  runopts.seed = 1234;
  part1();
  uint32_t state = 1234;
  for (int i = 0; i < 215 * 4000; ++i) state = lcg_next(state);
  EXPECT_EQ(rand_state, state);
}

TEST_F(PictureTest, SameSeedSameScene) {
  std::vector<uint32_t> first;
  for (int run = 0; run < 2; ++run) {
    TearDown();
    SetUp();
    host.clock = static_cast<uint32_t>(run);  // the clock must not matter
    runopts.seeded = true;
    runopts.seed = 99;
    std::vector<uint32_t> sums;
    plat::pc().hooks.on_frame = [&sums](const plat::Machine& m, const plat::RunState&) {
      uint32_t s = 0;
      for (int i = 0; i < kPageBytes; ++i) s = s * 31u + m.video.memory()[i];
      sums.push_back(s);
    };
    part1();
    if (run == 0) {
      first = sums;
    } else {
      EXPECT_EQ(sums, first);
    }
  }
}
