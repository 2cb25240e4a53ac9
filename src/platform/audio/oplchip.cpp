// oplchip: AdPlug's emulator cores behind one OPL2 register interface.
#include "oplchip.h"

#include <adplug/emuopl.h>
#include <adplug/kemuopl.h>
#include <adplug/nemuopl.h>
#include <adplug/wemuopl.h>

#include <algorithm>
#include <climits>

namespace plat {

namespace {

std::unique_ptr<Copl> make_core(OplCore core, int rate) {
  switch (core) {
    case OplCore::woody:
      return std::make_unique<CWemuopl>(rate, true, true);
    case OplCore::mame: {
      auto chip = std::make_unique<CEmuopl>(rate, true, true);
      chip->settype(Copl::TYPE_OPL2);  // one chip on both channels, not a stereo pair
      return chip;
    }
    case OplCore::ken:
      return std::make_unique<CKemuopl>(rate, true, true);
    case OplCore::nuked:
      break;
  }
  return std::make_unique<CNemuopl>(rate);
}

}  // namespace

OplChip::OplChip(OplCore core, int rate) : core_(core), rate_(rate), chip_(make_core(core, rate)) { reset(); }

OplChip::~OplChip() = default;

void OplChip::reset() {
  chip_->init();
  waveform_select_ = false;
}

void OplChip::write(uint8_t reg, uint8_t val) {
  // The OPL3 cores do not gate waveforms on register 0x01 as an OPL2 does; gate them here.
  if (reg == opl2::kTestRegister) waveform_select_ = (val & opl2::kWaveformEnable) != 0;
  if (reg >= opl2::kWaveform && reg <= opl2::kLastWaveform && !waveform_select_) val = 0;
  chip_->write(reg, val);
}

void OplChip::generate(int16_t* out, std::size_t frames) {
  while (frames > 0) {
    const std::size_t n = std::min<std::size_t>(frames, INT_MAX / kChannels);
    chip_->update(out, static_cast<int>(n));
    out += n * kChannels;
    frames -= n;
  }
}

}  // namespace plat
