// musik2: the song and the playback position shared with the timer handler, and their reset.
#include <cstring>

#include "../musik2.h"

namespace demo {

Vhead header[kVoices];
uint8_t song[kVoices][kTrackBytes];
uint16_t intcnt = 0;
std::atomic<uint16_t> sngcnt{0};
plat::Handler oldint = nullptr;

void reset_musik2() {
  std::memset(header, 0, sizeof header);
  std::memset(song, 0, sizeof song);
  intcnt = 0;
  sngcnt.store(0);
  oldint = nullptr;
}

}  // namespace demo
