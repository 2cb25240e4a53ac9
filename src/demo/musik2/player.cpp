// musik2: playback from the timer interrupt: the instruments, the handler, its removal.
#include "../../platform/platform.h"
#include "../musik2.h"

namespace demo {

void playsong() {
  for (int8_t loop1 = 0; loop1 < kVoices; ++loop1) {
    const Vhead& h = header[loop1];
    const int8_t v = static_cast<int8_t>(loop1 + 1);
    setvoice(static_cast<int8_t>(h.wave1), static_cast<int8_t>(h.wave1), v);
    setad(h.attack, h.decay, v);
    setsr(h.sustain, h.release, v);
  }
  oldint = plat::get_timer_vector();
  plat::set_timer_vector(&play);
}

void stopsong() {
  // Replacing the vector waits for a tick in progress, so the release writes never interleave with a step.
  if (oldint != nullptr) plat::set_timer_vector(oldint);
  for (int8_t v = 1; v <= kVoices; ++v) endnote(v);
}

void play() {
  plat::disable_interrupts();
  ++intcnt;
  if (intcnt == kTicksPerStep) {
    playnotes();
    intcnt = 0;
  }
  plat::enable_interrupts();
  if (oldint != nullptr) oldint();
}

}  // namespace demo
