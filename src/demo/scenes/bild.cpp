// scenes: the picture mesh, a 170 by 90 textured rectangle of four triangles around a moving centre.
#include <cstdint>

#include "../mcga.h"
#include "../render.h"
#include "../scenes.h"
#include "../wrap16.h"

namespace demo {

namespace {

constexpr int kMeshVertices = 5;
constexpr int kMeshTriangles = 4;
constexpr int kCentre = 2;          // the vertex that changevalues moves
constexpr int16_t kHalfWidth = 85;  // rest position plus (85, 45) is the texture point
constexpr int16_t kHalfHeight = 45;
constexpr double kRadius = 10.0;  // the centre circles the point (10, 10) turned by the angle
constexpr int kShrinkBase = 255;
constexpr int kShrinkDivisor = 256;

struct Corner {
  int16_t x, y;
};

// Rest positions; the centre starts at (0, 0).
constexpr Corner kRest[kMeshVertices] = {{kHalfWidth, kHalfHeight},
                                         {-kHalfWidth, kHalfHeight},
                                         {0, 0},
                                         {kHalfWidth, -kHalfHeight},
                                         {-kHalfWidth, -kHalfHeight}};

struct Triple {
  int8_t d1, d2, d3;
};

// Top, bottom, right and left, each closing on the centre.
constexpr Triple kMeshCorners[kMeshTriangles] = {{0, 1, 2}, {3, 4, 2}, {0, 3, 2}, {1, 4, 2}};

int16_t texture_u(int8_t d) { return add16(form[0][d].x1, kHalfWidth); }
int16_t texture_v(int8_t d) { return add16(form[0][d].y1, kHalfHeight); }

// One field scaled by (255 - sinkpos) / 256, truncating toward zero.
int16_t shrink(int16_t v) { return s16((int32_t{v} * (kShrinkBase - sinkpos)) / kShrinkDivisor); }

}  // namespace

void makeraw() {
  for (int i = 0; i < kLogoBytes; ++i) setpixel(static_cast<uint16_t>(i), logo[i]);
}

void makebild() {
  for (int k = 0; k < kMeshVertices; ++k) form[0][k].z1 = 0;
  for (int k = 0; k < kMeshVertices; ++k) {
    form[0][k].x1 = kRest[k].x;
    form[0][k].y1 = kRest[k].y;
  }
  for (int t = 0; t < kMeshTriangles; ++t) {
    polyg[t].d1 = kMeshCorners[t].d1;
    polyg[t].d2 = kMeshCorners[t].d2;
    polyg[t].d3 = kMeshCorners[t].d3;
  }
  for (int t = 0; t < kMeshTriangles; ++t) {
    s_polyg& p = polyg[t];
    p.u1 = texture_u(p.d1);
    p.v1 = texture_v(p.d1);
    p.u2 = texture_u(p.d2);
    p.v2 = texture_v(p.d2);
    p.u3 = texture_u(p.d3);
    p.v3 = texture_v(p.d3);
  }
  for (int k = 0; k < kMeshVertices; ++k) {
    if (k == kCentre) continue;
    dott[k].x1 = form[0][k].x1;
    dott[k].y1 = form[0][k].y1;
    dott[k].z1 = form[0][k].z1;
  }
  dott[kCentre].z1 = form[0][kCentre].z1;
}

void changevalues(int16_t yrot) {
  const double c = costab[yrot];
  const double s = sintab[yrot];
  const auto x = static_cast<int16_t>(kRadius * c - kRadius * s);
  const auto y = static_cast<int16_t>(kRadius * s + kRadius * c);
  dott[kCentre].x1 = x;
  form[0][kCentre].x1 = x;
  dott[kCentre].y1 = y;
  form[0][kCentre].y1 = y;
}

void drawbild() {
  for (int16_t nr = 0; nr < kMeshTriangles; ++nr) draw3dpoly2(nr);
}

void morph2() {
  for (int k = 0; k < kMeshVertices; ++k) {
    dott[k].x1 = shrink(form[0][k].x1);
    dott[k].y1 = shrink(form[0][k].y1);
    dott[k].z1 = shrink(form[0][k].z1);
  }
}

}  // namespace demo
