// scenes: the object's five shapes and its triangle list, built once before the object scene.
#include <cstdint>

#include "../render.h"
#include "../scenes.h"

namespace demo {

namespace {

constexpr int kCorners = 17;       // vertices 1 to 17 come from tables
constexpr int kBuilt = 110;        // make_object fills vertices 1 to 110 of every shape
constexpr int kRingFirst = 18;     // the ring: vertices 18 to 61, four per section
constexpr int kRingSections = 10;  // sections 0 to 9 computed; section 10 closes the ring
constexpr int kCubeTriangles = 30;

// Triangles 1 to 30: the cube's faces, each split into four around its centre.
constexpr int8_t kCubeFaces[kCubeTriangles][3] = {
    {3, 1, 2},  {1, 3, 10}, {3, 4, 10}, {4, 17, 10}, {17, 1, 10}, {4, 3, 11},  {3, 5, 11},  {5, 6, 11},
    {6, 4, 11}, {6, 5, 12}, {5, 9, 12}, {9, 7, 12},  {7, 6, 12},  {9, 5, 8},   {7, 17, 13}, {17, 4, 13},
    {4, 6, 13}, {6, 7, 13}, {7, 9, 14}, {9, 1, 14},  {1, 17, 14}, {17, 7, 14}, {1, 9, 15},  {9, 8, 15},
    {8, 2, 15}, {2, 1, 15}, {2, 8, 16}, {8, 5, 16},  {5, 3, 16},  {3, 2, 16},
};

// Vertices 1 to 17 of the cube (shape 1) and of the star (shapes 3 and 4).
constexpr s_form kCube[kCorners] = {
    {-50, -50, 50}, {-50, -50, 50}, {50, -50, 50}, {50, -50, -50}, {50, 50, 50},    {50, 50, -50},
    {-50, 50, -50}, {-50, 50, 50},  {-50, 50, 50}, {0, -50, 0},    {50, 0, 0},      {0, 50, 0},
    {0, 0, -50},    {-50, 0, 0},    {-50, 0, 50},  {0, 0, 50},     {-50, -50, -50},
};
constexpr s_form kStar[kCorners] = {
    {-75, -10, 25}, {0, -10, 75},   {75, -10, 25},  {50, -10, -75}, {75, 10, 25},    {50, 10, -75},
    {-50, 10, -75}, {0, 10, 75},    {-75, 10, 25},  {0, -10, 0},    {175, 0, -75},   {0, 10, 0},
    {0, 0, -200},   {-175, 0, -75}, {-150, 0, 150}, {150, 0, 150},  {-50, -10, -75},
};

// A ring section's cross-section: outer edge, top, inner edge, bottom.
constexpr int kRingRadius[4] = {220, 210, 200, 210};
constexpr int16_t kRingY[4] = {0, -10, 0, 10};

void make_triangles() {
  for (int i = 0; i < kCubeTriangles; ++i) {
    polyg[i + 1].d1 = kCubeFaces[i][0];
    polyg[i + 1].d2 = kCubeFaces[i][1];
    polyg[i + 1].d3 = kCubeFaces[i][2];
  }
  // Triangles 31 to 110 join ring section s to section s + 1, two per side of the diamond.
  for (int s = 0; s < kRingSections; ++s) {
    const int a = kRingFirst + 4 * s;
    const int p = kCubeTriangles + 1 + 8 * s;
    auto set = [](int nr, int d1, int d2, int d3) {
      polyg[nr].d1 = static_cast<int8_t>(d1);
      polyg[nr].d2 = static_cast<int8_t>(d2);
      polyg[nr].d3 = static_cast<int8_t>(d3);
    };
    for (int j = 0; j < 3; ++j) {
      set(p + 2 * j, a + 1 + j, a + j, a + 4 + j);
      set(p + 2 * j + 1, a + 1 + j, a + 5 + j, a + 4 + j);
    }
    set(p + 6, a, a + 3, a + 7);
    set(p + 7, a, a + 4, a + 7);
  }
  // Every triangle shows the same right-angled corner of the plasma square.
  for (int nr = 1; nr <= kObjectTriangles; ++nr) {
    s_polyg& t = polyg[nr];
    t.u1 = 5;
    t.v1 = 5;
    t.u2 = 5;
    t.v2 = 94;
    t.u3 = 94;
    t.v3 = 94;
  }
}

void make_cube() {
  for (int i = 1; i <= kBuilt; ++i) {
    form[1][i] = i <= kCorners ? kCube[i - 1] : s_form{-50, 0, 50};
  }
  for (int i = 1; i <= kBuilt; ++i) {
    form[0][i] = s_form{0, 0, 0};
  }
}

void make_spiky_cube() {
  for (int i = 1; i <= kBuilt; ++i) {
    form[2][i] = form[1][i];
  }
  form[2][14].x1 = -200;
  form[2][11].x1 = 200;
  form[2][13].z1 = -200;
  form[2][16].z1 = 200;
  form[2][10].y1 = -200;
  form[2][12].y1 = 200;
}

// The star is 20 units thick: the cube's y shrunk by 5, with the star's own x and z.
void make_star(int shape) {
  for (int i = 1; i <= kBuilt; ++i) {
    form[shape][i] = s_form{0, static_cast<int16_t>(form[1][i].y1 / 5), 0};
  }
  for (int i = 1; i <= kCorners; ++i) {
    form[shape][i].x1 = kStar[i - 1].x1;
    form[shape][i].z1 = kStar[i - 1].z1;
  }
}

// Shape 4's ring: section k at (1440 k) / 41 degrees, its corners at the cross-section's radii.
void make_ring() {
  for (int k = 0; k < kRingSections; ++k) {
    const int angle = (1440 * k) / 41;
    const double c = costab[angle];
    const double s = sintab[angle];
    for (int j = 0; j < 4; ++j) {
      const double r = kRingRadius[j];
      s_form& v = form[4][kRingFirst + 4 * k + j];
      v.x1 = static_cast<int16_t>(0 * c - r * s);
      v.y1 = kRingY[j];
      v.z1 = static_cast<int16_t>(0 * s + r * c);
    }
  }
  // Section 10 is section 0 again, so the ring closes.
  for (int j = 0; j < 4; ++j) {
    form[4][kRingFirst + 4 * kRingSections + j] = form[4][kRingFirst + j];
  }
}

}  // namespace

void make_object() {
  make_triangles();
  make_cube();
  make_spiky_cube();
  make_star(3);
  make_star(4);
  make_ring();
}

}  // namespace demo
