// framelog: one line per presented frame, "<scene> <frame> <crc> <palcrc>", for regression checks.
#pragma once

#include <cstdint>
#include <string>

#include "../machine/video.h"
#include "run_state.h"

namespace plat {

// CRC-32 (zlib's) of the 64000 shown bytes and of the 768 palette bytes.
uint32_t screen_crc(const Video& video);
uint32_t palette_crc(const Video& video);
std::string frame_log_line(const Video& video, const RunState& run);

}  // namespace plat
