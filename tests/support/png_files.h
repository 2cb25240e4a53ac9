// png_files: PNG files read back for the tests' comparisons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// A PNG file as 8-bit RGB pixels with its size; empty when it cannot be read.
std::vector<uint8_t> read_rgb_png(const std::string& path, int& width, int& height);

}  // namespace testing_support
