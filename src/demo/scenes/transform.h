// scenes: the object transform's stages, exposed so the projection can be checked on its own.
#pragma once

#include <cstdint>

namespace demo {

// A vertex between the stages of the transform: x and y held in 32 bits, z in 16.
struct Turned {
  int32_t x, y;
  int16_t z;
};

// What textpoly receives for one corner: screen position and depth.
struct Projected {
  int16_t x, y, z;
};

// The three plane rotations by the table values c and s, each truncating toward zero.
Turned turn_yz(Turned p, float c, float s);
Turned turn_xy(Turned p, float c, float s);
Turned turn_xz(Turned p, float c, float s);

// The three corners of triangle nr as draw3dpoly (yrot) and draw3dpoly2 hand them to textpoly.
// False when a corner lies in the eye plane (depth 0), where nothing can be projected.
bool object_corners(int16_t nr, int16_t yrot, Projected out[3]);
bool mesh_corners(int16_t nr, Projected out[3]);

}  // namespace demo
