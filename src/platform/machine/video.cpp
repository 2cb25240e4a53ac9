// video: mode sets and the colour registers of the emulated VGA.
#include "video.h"

namespace plat {

void Video::set_mode(uint8_t mode) {
  mode_ = mode;
  vram_.fill(0);
  // Mode 13h loads the default palette; every entry black is the choice made here.
  if (mode == kModeGraphics) dac_.fill(0);
  write_index_ = 0;
  component_ = 0;
}

void Video::port_write(uint16_t port, uint8_t value) {
  if (port == kDacWriteIndex) {
    write_index_ = value;
    component_ = 0;
    return;
  }
  if (port != kDacData) return;
  // Red, green, blue; only the low 6 bits are stored. After blue the index moves on.
  dac_[static_cast<std::size_t>(write_index_ * 3 + component_)] = static_cast<uint8_t>(value & 0x3F);
  if (++component_ == 3) {
    component_ = 0;
    ++write_index_;
  }
}

void Video::reset() {
  vram_.fill(0);
  dac_.fill(0);
  mode_ = kModeText;
  write_index_ = 0;
  component_ = 0;
}

}  // namespace plat
