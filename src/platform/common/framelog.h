// framelog: one line per presented frame, "<scene> <frame> <crc> <palcrc>", for regression checks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "pc.h"

namespace plat {

// CRC-32 (zlib's) of the 64000 shown bytes and of the 768 palette bytes.
uint32_t screen_crc(const Pc& m);
uint32_t palette_crc(const Pc& m);
std::string frame_log_line(const Pc& m);

}  // namespace plat
