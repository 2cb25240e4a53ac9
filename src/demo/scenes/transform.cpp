// scenes: the object transform and projection, from the current vertices to the triangle fill.
#include "transform.h"

#include <cstdint>

#include "../render.h"
#include "../scenes.h"
#include "../wrap16.h"

namespace demo {

namespace {

constexpr int16_t kObjectDistance = 600;
constexpr int16_t kMeshDistance = 256;
constexpr int32_t kFocal = 256;
constexpr int32_t kCentreX = 160;
constexpr int32_t kCentreY = 100;

// An integer times a single-precision value, summed: exact in double, then truncated.
int32_t trunc_sum(int32_t a, float ca, int32_t b, float cb) {
  return static_cast<int32_t>(static_cast<double>(a) * ca + static_cast<double>(b) * cb);
}

// Corner k (0, 1, 2) of triangle nr, from the current vertex positions.
Turned load(int16_t nr, int k) {
  const s_polyg& t = polyg[nr];
  const s_dott& d = dott[k == 0 ? t.d1 : k == 1 ? t.d2 : t.d3];
  return {d.x1, d.y1, d.z1};
}

// Perspective around the page centre; the low 16 bits go on to the fill.
bool project(Turned p, Projected& out) {
  if (p.z == 0) {
    return false;
  }
  out.x = s16((p.x * kFocal) / p.z + kCentreX);
  out.y = s16(-(p.y * kFocal) / p.z + kCentreY);
  out.z = p.z;
  return true;
}

void fill(int16_t nr, const Projected c[3]) {
  const s_polyg& t = polyg[nr];
  textpoly(c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, t.u1, t.v1, t.u2, t.v2, t.u3, t.v3, c[0].z, c[1].z, c[2].z);
}

}  // namespace

// Not a pure rotation: at angle 0 it exchanges y and z, so the object's x-z plane faces the viewer.
Turned turn_yz(Turned p, float c, float s) {
  return {p.x, trunc_sum(p.y, s, p.z, c), s16(trunc_sum(p.y, c, -int32_t{p.z}, s))};
}

Turned turn_xy(Turned p, float c, float s) { return {trunc_sum(p.x, c, -p.y, s), trunc_sum(p.x, s, p.y, c), p.z}; }

Turned turn_xz(Turned p, float c, float s) {
  return {trunc_sum(p.x, c, -int32_t{p.z}, s), p.y, s16(trunc_sum(p.x, s, p.z, c))};
}

bool object_corners(int16_t nr, int16_t yrot, Projected out[3]) {
  const float c = costab[yrot];
  const float s = sintab[yrot];
  bool ok = true;
  for (int k = 0; k < 3; ++k) {
    Turned p = load(nr, k);
    p = turn_xz(turn_xy(turn_yz(p, c, s), c, s), c, s);
    p.z = add16(p.z, kObjectDistance);
    ok = project(p, out[k]) && ok;
  }
  return ok;
}

bool mesh_corners(int16_t nr, Projected out[3]) {
  bool ok = true;
  for (int k = 0; k < 3; ++k) {
    Turned p = load(nr, k);
    p.z = add16(p.z, kMeshDistance);
    ok = project(p, out[k]) && ok;
  }
  return ok;
}

void draw3dpoly(int16_t nr, int16_t yrot) {
  Projected c[3];
  if (object_corners(nr, yrot, c)) {
    fill(nr, c);
  }
}

void draw3dpoly2(int16_t nr) {
  Projected c[3];
  if (mesh_corners(nr, c)) {
    fill(nr, c);
  }
}

}  // namespace demo
