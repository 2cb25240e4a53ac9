// Tests of the object geometry and its transform: the five shapes, the triangle list, the ring,
// the projected corners at the worked angles, the stage values at 90 degrees, the picture mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "demo/dbuffer.h"
#include "demo/render.h"
#include "demo/scenes.h"
#include "demo/scenes/transform.h"

namespace {

using demo::form;
using demo::polyg;

// Entry i is for i whole degrees. The angle is worked out with kPiApprox, on which the rounding in
// the expected corners depends, so a more exact pi here could shift them.
void fill_tables() {
  for (int i = 0; i < demo::kAngles; ++i) {
    demo::sintab[i] = static_cast<float>(std::sin(i * demo::kPiApprox / 180.0));
    demo::costab[i] = static_cast<float>(std::cos(i * demo::kPiApprox / 180.0));
  }
}

// These arrays are globals shared by the tests. Several checks expect zeros where make_object
// leaves a vertex at the origin, and values left by an earlier test would spoil them.
void clear_shapes() {
  std::memset(form, 0, sizeof form);
  std::memset(polyg, 0, sizeof polyg);
  std::memset(demo::dott, 0, sizeof demo::dott);
}

// Whole-number point for comparing. The constructor allows P3(0, 0, 0) inside the EXPECT macros,
// where the commas of an unwrapped braced list would split the argument.
struct P3 {
  constexpr P3(int px, int py, int pz) : x(px), y(py), z(pz) {}
  int x, y, z;
  bool operator==(const P3&) const = default;
};
P3 of(const demo::s_form& f) { return {f.x1, f.y1, f.z1}; }

class GeometryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fill_tables();
    clear_shapes();
  }
  void TearDown() override { clear_shapes(); }
};

TEST_F(GeometryTest, CornersOfEveryShape) {
  demo::make_object();
  // Vertices 1 to 17: cube (shape 1), spiky cube (shape 2), star (shapes 3 and 4).
  const P3 cube[17] = {{-50, -50, 50}, {-50, -50, 50}, {50, -50, 50}, {50, -50, -50}, {50, 50, 50},   {50, 50, -50},
                       {-50, 50, -50}, {-50, 50, 50},  {-50, 50, 50}, {0, -50, 0},    {50, 0, 0},     {0, 50, 0},
                       {0, 0, -50},    {-50, 0, 0},    {-50, 0, 50},  {0, 0, 50},     {-50, -50, -50}};
  const P3 spiky[17] = {{-50, -50, 50}, {-50, -50, 50}, {50, -50, 50}, {50, -50, -50}, {50, 50, 50},   {50, 50, -50},
                        {-50, 50, -50}, {-50, 50, 50},  {-50, 50, 50}, {0, -200, 0},   {200, 0, 0},    {0, 200, 0},
                        {0, 0, -200},   {-200, 0, 0},   {-50, 0, 50},  {0, 0, 200},    {-50, -50, -50}};
  const P3 star[17] = {{-75, -10, 25}, {0, -10, 75},   {75, -10, 25},  {50, -10, -75}, {75, 10, 25},   {50, 10, -75},
                       {-50, 10, -75}, {0, 10, 75},    {-75, 10, 25},  {0, -10, 0},    {175, 0, -75},  {0, 10, 0},
                       {0, 0, -200},   {-175, 0, -75}, {-150, 0, 150}, {150, 0, 150},  {-50, -10, -75}};
  // Vertices count from 1 and the expected arrays from 0, hence i - 1. Shape 0 has its vertices at
  // the origin, and shapes 3 and 4 share the star.
  for (int i = 1; i <= 17; ++i) {
    EXPECT_EQ(of(form[0][i]), P3(0, 0, 0)) << "vertex " << i;
    EXPECT_EQ(of(form[1][i]), cube[i - 1]) << "vertex " << i;
    EXPECT_EQ(of(form[2][i]), spiky[i - 1]) << "vertex " << i;
    EXPECT_EQ(of(form[3][i]), star[i - 1]) << "vertex " << i;
    EXPECT_EQ(of(form[4][i]), star[i - 1]) << "vertex " << i;
  }
}

TEST_F(GeometryTest, RestOfTheVertices) {
  demo::make_object();
  for (int i = 18; i <= 110; ++i) {
    EXPECT_EQ(of(form[0][i]), P3(0, 0, 0)) << "vertex " << i;
    EXPECT_EQ(of(form[1][i]), P3(-50, 0, 50)) << "vertex " << i;
    EXPECT_EQ(of(form[2][i]), P3(-50, 0, 50)) << "vertex " << i;
    EXPECT_EQ(of(form[3][i]), P3(0, 0, 0)) << "vertex " << i;
    // In shape 4 the ring takes vertices 18 to 61, eleven sections of four corners, so zeros are
    // expected only from 62 on.
    if (i >= 62) {
      EXPECT_EQ(of(form[4][i]), P3(0, 0, 0)) << "vertex " << i;
    }
  }
}

// Sections 1, 5 and 9 at 35, 175 and 316 degrees; section 10 closes the ring on section 0.
TEST_F(GeometryTest, RingSections) {
  demo::make_object();
  struct Section {
    int k;
    P3 corners[4];
  };
  // The four corners sit at radius 220, 210, 200 and 210, the second and fourth 10 to either side
  // in y. Section 1, at 35 degrees: x = -220 * sin = -126.2 and z = 220 * cos = 180.2, cut to -126
  // and 180.
  const Section sections[] = {
      {0, {{0, 0, 220}, {0, -10, 210}, {0, 0, 200}, {0, 10, 210}}},
      {1, {{-126, 0, 180}, {-120, -10, 172}, {-114, 0, 163}, {-120, 10, 172}}},
      {5, {{-19, 0, -219}, {-18, -10, -209}, {-17, 0, -199}, {-18, 10, -209}}},
      {9, {{152, 0, 158}, {145, -10, 151}, {138, 0, 143}, {145, 10, 151}}},
      {10, {{0, 0, 220}, {0, -10, 210}, {0, 0, 200}, {0, 10, 210}}},
  };
  for (const auto& s : sections) {
    for (int j = 0; j < 4; ++j) {
      EXPECT_EQ(of(form[4][18 + 4 * s.k + j]), s.corners[j]) << "section " << s.k << " corner " << j;
    }
  }
}

TEST_F(GeometryTest, TriangleList) {
  demo::make_object();
  struct Tri {
    int nr, d1, d2, d3;
  };
  // Ring triangles start at 31, eight to a section, and each section adds 4 to the vertex numbers:
  // 31 is 19, 18, 22 and 39 is 23, 22, 26. Nine sections on from 38 (18, 22, 25) comes 110 (54,
  // 58, 61).
  const Tri tris[] = {{1, 3, 1, 2},     {2, 1, 3, 10},    {14, 9, 5, 8},    {30, 3, 2, 16},   {31, 19, 18, 22},
                      {32, 19, 23, 22}, {37, 18, 21, 25}, {38, 18, 22, 25}, {39, 23, 22, 26}, {110, 54, 58, 61}};
  for (const auto& t : tris) {
    EXPECT_EQ(polyg[t.nr].d1, t.d1) << "triangle " << t.nr;
    EXPECT_EQ(polyg[t.nr].d2, t.d2) << "triangle " << t.nr;
    EXPECT_EQ(polyg[t.nr].d3, t.d3) << "triangle " << t.nr;
  }
  for (int nr = 1; nr <= demo::kObjectTriangles; ++nr) {
    const demo::s_polyg& t = polyg[nr];
    // Vertices 1 to 61 are the 17 of the solid and the 44 of the ring; a number outside them would
    // draw a corner that belongs to neither.
    for (const int d : {int{t.d1}, int{t.d2}, int{t.d3}}) {
      EXPECT_GE(d, 1) << "triangle " << nr;
      EXPECT_LE(d, 61) << "triangle " << nr;
    }
    EXPECT_EQ((std::vector<int>{t.u1, t.v1, t.u2, t.v2, t.u3, t.v3}), (std::vector<int>{5, 5, 5, 94, 94, 94}))
        << "triangle " << nr;
  }
}

// Entry 0 and everything past 110 belong to the picture mesh or to nobody.
TEST_F(GeometryTest, LeavesEntryZeroAndTheRestAlone) {
  // Marks that are not zero are set before the call, so that even a write of zero to entry 0 or
  // 111 is noticed.
  for (auto& shape : form) shape[0] = shape[111] = demo::s_form{7, 8, 9};
  polyg[0].d1 = polyg[111].d1 = 42;
  demo::make_object();
  for (const auto& shape : form) {
    EXPECT_EQ(of(shape[0]), P3(7, 8, 9));
    EXPECT_EQ(of(shape[111]), P3(7, 8, 9));
  }
  EXPECT_EQ(polyg[0].d1, 42);
  EXPECT_EQ(polyg[111].d1, 42);
}

struct Screen {
  int x, y, z;
  bool operator==(const Screen&) const = default;
};

// GoogleTest finds this by its name and argument type and prints coordinates on failure in place
// of raw bytes.
void PrintTo(const Screen& s, std::ostream* os) { *os << "(" << s.x << ", " << s.y << "), " << s.z; }

class TransformTest : public GeometryTest {
 protected:
  void SetUp() override {
    // The base comes first: it clears polyg and dott, and would wipe the triangle and the three
    // points set after it.
    GeometryTest::SetUp();
    polyg[1].d1 = 1;
    polyg[1].d2 = 2;
    polyg[1].d3 = 3;
    demo::dott[1] = {0, 0, 220};
    demo::dott[2] = {-50, -50, 50};
    demo::dott[3] = {50, 0, 0};
  }

  std::vector<Screen> corners(int16_t yrot) {
    demo::Projected p[3];
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(demo::object_corners(1, yrot, p));
    return {{p[0].x, p[0].y, p[0].z}, {p[1].x, p[1].y, p[1].z}, {p[2].x, p[2].y, p[2].z}};
  }
};

TEST_F(TransformTest, ProjectedCornersAtTheWorkedAngles) {
  struct Case {
    int16_t yrot;
    std::vector<Screen> expected;
  };
  // At angle 0, point (0, 0, 220) has depth 600 and lands at y = 100 - 256 * 220 / 600 = 100 - 93
  // = 7. Point (-50, -50, 50) has depth 550, which gives x = 160 - 23 = 137 and y = 100 - 23 = 77.
  const Case cases[] = {
      {0, {{160, 7, 600}, {137, 77, 550}, {181, 100, 600}}},
      {2, {{158, 6, 593}, {138, 79, 548}, {180, 100, 601}}},
      {90, {{253, 100, 600}, {179, 119, 647}, {160, 79, 600}}},
      {180, {{160, 7, 600}, {137, 78, 552}, {181, 100, 600}}},
      {270, {{253, 100, 600}, {182, 78, 551}, {160, 121, 600}}},
  };
  for (const auto& c : cases) EXPECT_EQ(corners(c.yrot), c.expected) << "yrot " << c.yrot;
}

// costab[90] is not 0 and every stage truncates.
TEST_F(TransformTest, StagesAtNinetyDegrees) {
  const float c = demo::costab[90], s = demo::sintab[90];
  const demo::Turned p0{-50, -50, 50};
  // The order yz, xy, xz matters, as each stage works on the whole numbers left by the one before.
  // The loss adds up: one coordinate of size 50 shrinks to 49, then 48, then 47, where exact
  // quarter turns would keep 50.
  const demo::Turned p1 = demo::turn_yz(p0, c, s);
  const demo::Turned p2 = demo::turn_xy(p1, c, s);
  const demo::Turned p3 = demo::turn_xz(p2, c, s);
  EXPECT_EQ((P3{p1.x, p1.y, p1.z}), P3(-50, -49, -50));
  EXPECT_EQ((P3{p2.x, p2.y, p2.z}), P3(48, -50, -50));
  EXPECT_EQ((P3{p3.x, p3.y, p3.z}), P3(50, -50, 47));
}

// At angle 0 the first stage exchanges y and z: y becomes the depth.
TEST_F(TransformTest, AngleZeroShowsXRightZUpYAsDepth) {
  const demo::s_dott points[] = {{85, -120, 33}, {-101, 150, -7}, {3, 0, -200}, {-220, 220, 1}};
  for (const auto& d : points) {
    demo::dott[1] = demo::dott[2] = demo::dott[3] = d;
    const int depth = d.y1 + 600;
    // Integer division cuts toward zero, and the projection must do the same. For x = -101 at
    // depth 750, 256 * -101 / 750 is -34.5, cut to -34, so the corner is at 126; rounding down
    // would give 125.
    const Screen expected{160 + 256 * d.x1 / depth, 100 - 256 * d.z1 / depth, depth};
    EXPECT_EQ(corners(0)[0], expected) << d.x1 << ", " << d.y1 << ", " << d.z1;
  }
}

TEST_F(TransformTest, MeshCornerAtDistance256) {
  demo::dott[1] = {85, 45, 0};
  demo::Projected p[3];
  ASSERT_TRUE(demo::mesh_corners(1, p));
  // At depth 256 the factor 256 cancels out, so the mesh is shown at its own size: 160 + 85 = 245
  // and 100 - 45 = 55.
  EXPECT_EQ((Screen{p[0].x, p[0].y, p[0].z}), (Screen{245, 55, 256}));
}

// draw3dpoly hands textpoly exactly the projected corners and the triangle's texels.
class DrawTest : public TransformTest {
 protected:
  void SetUp() override {
    TransformTest::SetUp();
    // Drawing goes through global pointers, so the old ones are kept here and put back in
    // TearDown. Otherwise they would still point into this fixture's vectors after those are
    // freed.
    saved_ = {demo::page2, demo::plasma};
    saved_z_ = {demo::zbuffer1, demo::zbuffer2};
    demo::plasma = texture.data();
    // A step of 7 makes neighbouring texels differ, so a texture coordinate that is off by one
    // changes the page.
    for (int i = 0; i < demo::kPlasmaAlloc; ++i) texture[i] = static_cast<uint8_t>(i * 7 + 1);
  }
  void TearDown() override {
    demo::page2 = saved_[0];
    demo::plasma = saved_[1];
    demo::zbuffer1 = saved_z_[0];
    demo::zbuffer2 = saved_z_[1];
    TransformTest::TearDown();
  }

  struct Target {
    // The round brackets matter: with braces, the size and the fill value would be taken as two
    // elements.
    std::vector<uint8_t> page = std::vector<uint8_t>(demo::kPage2Alloc, 0);
    std::vector<uint16_t> z1 = std::vector<uint16_t>(demo::kZWords, demo::kZFar);
    std::vector<uint16_t> z2 = std::vector<uint16_t>(demo::kZWords, demo::kZFar);
    // Points the globals at this target's buffers, so the target must outlive the drawing that
    // follows.
    void use() {
      demo::page2 = page.data();
      demo::zbuffer1 = z1.data();
      demo::zbuffer2 = z2.data();
    }
  };

  std::vector<uint8_t> texture = std::vector<uint8_t>(demo::kPlasmaAlloc);
  std::vector<uint8_t*> saved_;
  std::vector<uint16_t*> saved_z_;
};

TEST_F(DrawTest, Draw3dpolyFillsTheProjectedTriangle) {
  // These texels must match the numbers passed to textpoly below, since draw3dpoly reads them from
  // polyg and the direct call does not.
  polyg[1].u1 = 5;
  polyg[1].v1 = 5;
  polyg[1].u2 = 5;
  polyg[1].v2 = 94;
  polyg[1].u3 = 94;
  polyg[1].v3 = 94;
  for (int16_t yrot : {0, 2, 90, 180, 270, 358}) {
    Target via_transform, direct;
    via_transform.use();
    demo::draw3dpoly(1, yrot);
    direct.use();
    demo::Projected p[3];
    ASSERT_TRUE(demo::object_corners(1, yrot, p));
    demo::textpoly(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, 5, 5, 5, 94, 94, 94, p[0].z, p[1].z, p[2].z);
    EXPECT_EQ(via_transform.page, direct.page) << "yrot " << yrot;
    EXPECT_EQ(via_transform.z1, direct.z1) << "yrot " << yrot;
    EXPECT_EQ(via_transform.z2, direct.z2) << "yrot " << yrot;
    // Two empty pages would also be equal. This asks for at least one byte that is not zero, so
    // the comparison is known to have covered a drawn triangle.
    EXPECT_NE(std::count(direct.page.begin(), direct.page.end(), 0), demo::kPage2Alloc);
  }
}

// Shape 0 puts every vertex at the origin: no triangle of the first frame has any area.
TEST_F(DrawTest, CollapsedObjectDrawsNothing) {
  demo::make_object();
  // The triangle list from make_object is kept and only the points are zeroed. Turning the origin
  // leaves it in place, so each corner projects to (160, 100) at depth 600 and the triangles
  // shrink to a point, whatever the angle.
  std::memset(demo::dott, 0, sizeof demo::dott);
  Target t;
  t.use();
  for (int16_t nr = 1; nr <= demo::kObjectTriangles; ++nr) demo::draw3dpoly(nr, 48);
  EXPECT_EQ(std::count(t.page.begin(), t.page.end(), 0), demo::kPage2Alloc);
  EXPECT_EQ(std::count(t.z1.begin(), t.z1.end(), demo::kZFar), demo::kZWords);
}

}  // namespace
