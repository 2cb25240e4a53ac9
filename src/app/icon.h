// icon: the program's icon, drawn from the compiled-in picture: its ring and star on a black tile.
#pragma once

#include <cstdint>
#include <vector>

namespace app {

// The part of the picture the icon shows and where it lies on the tile. Positions are fractions of
// the icon's side; the emblem keeps the shape the CRT gave the picture (a pixel 1.2 times taller than wide).
struct IconEmblem {
  int columns = 0;           // picture pixels across
  int rows = 0;              // picture pixels down
  std::vector<uint8_t> rgb;  // columns * rows * 3, top row first; black where the picture is empty
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  double corner = 0;  // the tile's corner radius
};

// The emblem, cut from the picture once.
const IconEmblem& icon_emblem();

constexpr int kMaxIconSize = 1024;

// The icon as `size` by `size` RGBA pixels (8 bits each, straight alpha), top row first, for a
// size from 1 to kMaxIconSize; empty for any other size.
std::vector<uint8_t> artwork_icon(int size);

}  // namespace app
