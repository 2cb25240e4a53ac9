// chip_audio: the chip's audio engine set up from the options.
#include "chip_audio.h"

namespace app {

std::unique_ptr<plat::AudioEngine> make_chip_audio(const Options& o, plat::Machine& machine, int rate) {
  plat::OplCore core = plat::OplCore::nuked;
  plat::opl_core_from_name(o.opl_core, core);
  auto engine = std::make_unique<plat::AudioEngine>(core, o.waveforms, machine.timer, rate);
  engine->listen(machine.opl);
  return engine;
}

}  // namespace app
