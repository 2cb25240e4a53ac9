// window_icon: the window's icon, made from the compiled-in picture's ring and star.
#pragma once

#include <cstdint>
#include <vector>

namespace app {

// `size` by `size` RGBA pixels (straight alpha, top row first): the ring and star in the picture
// scene's colours, at the CRT's pixel shape, centred on a transparent ground; empty for size < 1.
std::vector<uint8_t> window_icon(int size);

}  // namespace app
