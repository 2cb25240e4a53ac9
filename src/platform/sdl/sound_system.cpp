// sound_system: ALSA's own error lines silenced; SDL's ALSA driver reports what goes wrong itself.
#include <alsa/asoundlib.h>

#include "audio.h"

namespace plat {

namespace {

void alsa_quiet(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void quiet_sound_system() { snd_lib_error_set_handler(&alsa_quiet); }

}  // namespace plat
