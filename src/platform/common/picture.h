// picture: the plain types every drawing of the screen shares: sizes, rectangles and an indexed frame.
#pragma once

#include <cstdint>

namespace plat {

struct Size {
  int w = 0;
  int h = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const Rect&) const = default;
  bool overlaps(const Rect& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};

// One frame as a drawing gets it: `width` by `height` indices into 256 colours, each a pixel value
// of the target's format (XRGB8888 for SDL's textures), 8 bits a component.
struct IndexedFrame {
  const uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  const uint32_t* palette = nullptr;
};

}  // namespace plat
