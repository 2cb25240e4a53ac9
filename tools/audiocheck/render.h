// render: the demo's whole run headless on one emulator core, as --wav records it, kept in memory.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio/oplchip.h"

namespace audiocheck {

struct Rendered {
  std::vector<int16_t> samples;  // interleaved stereo at the engine's rate
  uint64_t clipped_in_chip = 0;  // samples the emulator delivered at the 16-bit limits
  uint64_t clipped_here = 0;     // samples the output stage had to hold there
};

// The whole run (picture scene, object scene, credits, the wait to the song's next start, the
// release tail) on a fresh machine, with the default frame rate and waveform selection on.
Rendered render_run(plat::OplCore core);

}  // namespace audiocheck
