// pixels: the emulated display as 32-bit XRGB8888 pixels, the window's texture format.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "../machine/video.h"

namespace plat {

// The shown 320 by 200 pixels through the colour registers (components expanded by expand6).
void graphics_to_xrgb(const Video& video, uint32_t* out);
// `count` RGB888 pixels as XRGB8888.
void rgb_to_xrgb(const uint8_t* rgb, std::size_t count, uint32_t* out);
// The text cursor blinks as on VGA: on for 16 refreshes of 60 Hz, off for 16, from the mode set.
bool cursor_blink_on(std::chrono::nanoseconds since_mode_set);

}  // namespace plat
