// pixels: the emulated display's colours as 32-bit XRGB8888 pixel values, the window's texture format.
#pragma once

#include <array>
#include <cstdint>

#include "../machine/video.h"

namespace plat {

using Palette = std::array<uint32_t, 256>;

// The colour registers (components expanded by expand6).
void graphics_palette(const Video& video, Palette& out);
// The text screen's 16 colours, the rest black.
void text_palette(Palette& out);

}  // namespace plat
