// screenshot: F12's files: the first free flamecube-NNNN.png, and true-colour PNGs of the text screen.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// The first of flamecube-0001.png to flamecube-9999.png that does not exist in `dir`; "" if all do.
std::string next_screenshot_path(const std::string& dir);

// Writes `width` by `height` RGB888 pixels as a PNG with the CRT's pixel shape (pHYs 6 by 5, as
// for the indexed pictures), under a temporary name first. false with one line in `error`.
bool write_rgb_png(const std::string& path, const uint8_t* rgb, int width, int height, std::string& error);

}  // namespace plat
