// run_setup: what the page and the tests may choose about a run, checked, and a fresh run from it.
#pragma once

#include <cstdint>

#include "../audio/oplchip.h"

namespace plat {

struct WebRunChoice {
  bool picture = true;  // play the picture scene
  bool object = true;   // play the object scene
  bool seeded = false;  // seed the fire from `seed` instead of the calendar time
  uint16_t seed = 0;
  OplCore core = OplCore::nuked;
};

// `scene` is all, picture, object or none; `seed` 0 to 65535 or negative for the calendar time;
// `core` one of the emulator names. false when any of them is not.
bool parse_run_choice(const char* scene, int seed, const char* core, WebRunChoice& out);

// The machine reset and the demo's state set for a new run of `choice`; the caller attaches the
// host and the chip after this.
void begin_run(const WebRunChoice& choice);

}  // namespace plat
