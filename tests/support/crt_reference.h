// crt_reference: the look computed the plain way, pixel by pixel in double precision, from the
// model's functions; what the fast paths are checked against.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/crt/look.h"

namespace crt_reference {

// `frame` (palette XRGB8888) with the look at `rows` rows a line: picture_size(rows) XRGB8888 pixels.
std::vector<uint32_t> draw(const plat::IndexedFrame& frame, plat::crt::Mask mask, int rows);

// The same picture's light before it becomes levels: 3 values a pixel (red, green, blue).
std::vector<double> light(const plat::IndexedFrame& frame, plat::crt::Mask mask, int rows);

}  // namespace crt_reference
