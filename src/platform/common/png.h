// png: indexed PNG files of the 320 by 200 picture with its palette and its pixel shape; true-colour PNGs.
#pragma once

#include <cstdint>
#include <string>

#include "pc.h"

namespace plat {

// Writes the shown frame as an 8-bit indexed PNG (palette expanded to 8 bits) with a pHYs
// chunk for the CRT's pixel shape (5 wide to 6 tall: 6 and 5 pixels per unit in x and y),
// each pixel repeated `scale` times in both directions. Written under a temporary name and renamed; false with one line
// in `error` on failure.
bool write_indexed_png(const std::string& path, const Video& video, int scale, std::string& error);

// Writes `width` by `height` RGB888 pixels (the text screen) with the same pixel shape.
bool write_rgb_png(const std::string& path, const uint8_t* rgb, int width, int height, std::string& error);

// Writes `width` by `height` RGBA8888 pixels with straight alpha and square pixels (the icons).
bool write_rgba_png(const std::string& path, const uint8_t* rgba, int width, int height, std::string& error);

}  // namespace plat
