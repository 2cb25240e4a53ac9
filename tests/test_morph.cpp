// Tests of the shape morph over the object scene's frames: the worked positions, the state at
// the turn and at the pause, and the calls that run past the first shape.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <ostream>

#include "demo/render.h"
#include "demo/scenes.h"

namespace {

struct P3 {
  constexpr P3(int px, int py, int pz) : x(px), y(py), z(pz) {}
  int x, y, z;
  bool operator==(const P3&) const = default;
};

void PrintTo(const P3& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ", " << p.z << ")"; }

P3 at(int vertex) {
  const demo::s_dott& d = demo::dott[vertex];
  return {d.x1, d.y1, d.z1};
}

// Frames of the object scene in which the morph is called (it pauses from 1030 to 1240).
bool morphs_in(int frame) { return frame < 1030 || frame > 1240; }

class MorphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < demo::kAngles; ++i) {
      demo::sintab[i] = static_cast<float>(std::sin(i * demo::kPiApprox / 180.0));
      demo::costab[i] = static_cast<float>(std::cos(i * demo::kPiApprox / 180.0));
    }
    clear();
    demo::make_object();
  }
  void TearDown() override { clear(); }

  static void clear() {
    std::memset(demo::form, 0, sizeof demo::form);
    std::memset(demo::polyg, 0, sizeof demo::polyg);
    std::memset(demo::dott, 0, sizeof demo::dott);
    demo::steg = 0;
    demo::step = 1;
    demo::morphcnt = 0;
  }

  // Runs the scene's morph calls of frames next_ .. frame.
  void run_to(int frame) {
    for (; next_ <= frame; ++next_) {
      if (morphs_in(next_)) demo::morph();
    }
  }

  int next_ = 0;
};

TEST_F(MorphTest, PositionsAfterTheWorkedFrames) {
  struct Row {
    int frame;
    P3 v1, v10, v11, v18, v22;
  };
  const Row rows[] = {
      {0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {128, {-25, -25, 25}, {0, -25, 0}, {25, 0, 0}, {-25, 0, 25}, {-25, 0, 25}},
      {255, {-49, -49, 49}, {0, -49, 0}, {49, 0, 0}, {-49, 0, 49}, {-49, 0, 49}},
      {256, {-49, -49, 49}, {0, -50, 0}, {50, 0, 0}, {-49, 0, 49}, {-49, 0, 49}},
      {511, {-49, -49, 49}, {0, -199, 0}, {199, 0, 0}, {-49, 0, 49}, {-49, 0, 49}},
      {512, {-50, -50, 50}, {0, -200, 0}, {200, 0, 0}, {-50, 0, 50}, {-50, 0, 50}},
      {767, {-74, -11, 26}, {0, -11, 0}, {176, 0, -74}, {-1, 0, 1}, {-1, 0, 1}},
      {768, {-74, -11, 26}, {0, -11, 0}, {176, 0, -74}, {-1, 0, 0}, {0, 0, 0}},
      {1023, {-74, -11, 26}, {0, -11, 0}, {176, 0, -74}, {-1, 0, 219}, {-125, 0, 179}},
      {1024, {-75, -10, 25}, {0, -10, 0}, {175, 0, -75}, {0, 0, 220}, {-126, 0, 180}},
      {1029, {-75, -10, 25}, {0, -10, 0}, {175, 0, -75}, {0, 0, 215}, {-123, 0, 176}},
      {1241, {-75, -10, 25}, {0, -10, 0}, {175, 0, -75}, {0, 0, 214}, {-123, 0, 175}},
      {1491, {-75, -10, 25}, {0, -10, 0}, {175, 0, -75}, {0, 0, 0}, {0, 0, 0}},
      {2219, {-7, -7, 7}, {0, -7, 0}, {7, 0, 0}, {-7, 0, 7}, {-7, 0, 7}},
  };
  for (const auto& r : rows) {
    run_to(r.frame);
    EXPECT_EQ(at(1), r.v1) << "frame " << r.frame;
    EXPECT_EQ(at(10), r.v10) << "frame " << r.frame;
    EXPECT_EQ(at(11), r.v11) << "frame " << r.frame;
    EXPECT_EQ(at(18), r.v18) << "frame " << r.frame;
    EXPECT_EQ(at(22), r.v22) << "frame " << r.frame;
  }
}

TEST_F(MorphTest, StateAtTheTurnAndAtThePause) {
  run_to(1023);
  EXPECT_EQ(demo::steg, 4);
  EXPECT_EQ(demo::morphcnt, 0);
  EXPECT_EQ(demo::step, -1);  // turned as steg reached 4
  run_to(1024);
  EXPECT_EQ(demo::steg, 3);
  EXPECT_EQ(demo::morphcnt, 255);
  EXPECT_EQ(demo::step, -1);
  run_to(1029);
  EXPECT_EQ(demo::morphcnt, 250);
  run_to(1240);  // no calls in the pause: frame 1241 blends with 250
  EXPECT_EQ(demo::steg, 3);
  EXPECT_EQ(demo::morphcnt, 250);
}

// Back on shape 0 in frame 2259; after that steg runs below 0, the blend is skipped, the
// state still moves on, and only vertices 1 to 61 were ever written.
TEST_F(MorphTest, PastTheFirstShapeOnlyTheStateMoves) {
  demo::dott[0] = demo::dott[62] = {11, 12, 13};
  run_to(2259);
  for (int i = 1; i <= demo::kObjectVertices; ++i) EXPECT_EQ(at(i), P3(0, 0, 0)) << "vertex " << i;
  EXPECT_EQ(demo::steg, -1);
  for (int call = 0; call < 2000; ++call) demo::morph();
  EXPECT_LT(demo::steg, -1);
  for (int i = 1; i <= demo::kObjectVertices; ++i) EXPECT_EQ(at(i), P3(0, 0, 0)) << "vertex " << i;
  EXPECT_EQ(at(0), P3(11, 12, 13));
  EXPECT_EQ(at(62), P3(11, 12, 13));
}

TEST_F(MorphTest, StegAboveTheLastShapeIsSkippedToo) {
  demo::steg = 5;
  demo::morphcnt = 100;
  demo::dott[1] = {1, 2, 3};
  demo::morph();
  EXPECT_EQ(at(1), P3(1, 2, 3));
  EXPECT_EQ(demo::morphcnt, 101);
}

}  // namespace
