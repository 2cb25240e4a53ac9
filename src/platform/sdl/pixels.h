// pixels: the emulated display as 32-bit XRGB8888 pixels, the window's texture format.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../machine/video.h"

namespace plat {

// The shown 320 by 200 pixels through the colour registers (components expanded by expand6).
void graphics_to_xrgb(const Video& video, uint32_t* out);
// `count` RGB888 pixels as XRGB8888.
void rgb_to_xrgb(const uint8_t* rgb, std::size_t count, uint32_t* out);

}  // namespace plat
