// framelog: the CRCs of a presented frame and its log line.
#include "framelog.h"

#include <zlib.h>

#include <cstdio>

namespace plat {

uint32_t screen_crc(const Video& video) { return static_cast<uint32_t>(crc32(0L, video.memory(), 64000)); }

uint32_t palette_crc(const Video& video) { return static_cast<uint32_t>(crc32(0L, video.palette().data(), 768)); }

std::string frame_log_line(const Video& video, const RunState& run) {
  char line[64];
  std::snprintf(line, sizeof line, "%s %u %08x %08x\n", run.stage().c_str(), run.frame(), screen_crc(video),
                palette_crc(video));
  return line;
}

}  // namespace plat
