// sound_system: on Windows the audio drivers print nothing of their own.
#include "../audio.h"

namespace plat {

void quiet_sound_system() {}

}  // namespace plat
