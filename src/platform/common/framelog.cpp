// framelog: the CRCs of a presented frame and its log line.
#include "framelog.h"

#include <zlib.h>

namespace plat {

uint32_t screen_crc(const Pc& m) { return static_cast<uint32_t>(crc32(0L, m.video.memory(), 64000)); }

uint32_t palette_crc(const Pc& m) { return static_cast<uint32_t>(crc32(0L, m.video.palette().data(), 768)); }

std::string frame_log_line(const Pc& m) {
  char line[64];
  std::snprintf(line, sizeof line, "%s %u %08x %08x\n", m.stage.c_str(), m.frame, screen_crc(m), palette_crc(m));
  return line;
}

}  // namespace plat
