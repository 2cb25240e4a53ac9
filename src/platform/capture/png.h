// png: PNG files of the screen (indexed, with its palette) and of RGB and RGBA images, with their pixel shape.
#pragma once

#include <cstdint>
#include <string>

#include "../io/output_target.h"
#include "../machine/video.h"

namespace plat {

// Writes the shown frame as an 8-bit indexed PNG (palette expanded to 8 bits) with a pHYs
// chunk for the CRT's pixel shape (5 wide to 6 tall: 6 and 5 pixels per unit in x and y),
// each pixel repeated `scale` times in both directions. Written under a temporary name and renamed; false with one line
// in `error` on failure. A `made_up` path (a frame's or a screenshot's name) is never written through a link.
bool write_indexed_png(const std::string& path, const Video& video, int scale, std::string& error,
                       Naming naming = Naming::given);

// An indexed image of 320 by 200 or 640 by 400 pixels as the CRT shows it, each pixel repeated
// `across` times in a row and `down` times in a column; the pHYs chunk gives the shape that is left
// (none: 5 across and 6 down make square pixels at 4:3). `palette` holds `colours` RGB888 entries.
struct IndexedImage {
  const uint8_t* pixels;
  int width;
  int height;
  const uint8_t* palette;
  int colours;
};
bool write_indexed_png(const std::string& path, const IndexedImage& image, int across, int down, std::string& error,
                       Naming naming = Naming::given);

// How an image's pixels are meant to be seen: as the CRT shows the screen's (a pHYs chunk of 6
// and 5 pixels per unit in x and y), or square (no pHYs chunk: images already at the screen's shape).
enum class PixelShape { crt, square };

// Writes `width` by `height` RGB888 pixels (the text screen, a tool's image, the CRT look) in the same way.
bool write_rgb_png(const std::string& path, const uint8_t* rgb, int width, int height, std::string& error,
                   PixelShape shape = PixelShape::crt, Naming naming = Naming::given);

// Writes `width` by `height` RGBA8888 pixels with straight alpha and square pixels (the icons).
bool write_rgba_png(const std::string& path, const uint8_t* rgba, int width, int height, std::string& error);

}  // namespace plat
