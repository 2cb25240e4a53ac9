// musik2: the song and the playback position shared with the timer handler.
#include "../musik2.h"

namespace demo {

Vhead header[kVoices];
uint8_t song[kVoices][kTrackBytes];
uint16_t intcnt = 0;
std::atomic<uint16_t> sngcnt{0};
plat::Handler oldint = nullptr;

}  // namespace demo
