// chip_audio: the emulated chip's audio engine of a run, as the options choose it.
#pragma once

#include <memory>

#include "../../platform/audio/engine.h"
#include "../../platform/machine/machine.h"
#include "options.h"

namespace app {

// An engine with the chosen core and waveform setting on `machine`'s timer at `rate`, hearing every
// register write on its bus from now on.
std::unique_ptr<plat::AudioEngine> make_chip_audio(const Options& o, plat::Machine& machine,
                                                   int rate = plat::AudioEngine::kRate);

}  // namespace app
