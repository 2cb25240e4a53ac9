// video: the emulated VGA: the mode, the 64 KiB frame memory window and the colour registers.
#pragma once

#include <array>
#include <cstdint>

#include "../platform.h"

namespace plat {

// Used on the main flow only (the demo's drawing, the backends' presentation).
class Video {
 public:
  void set_mode(uint8_t mode);
  uint8_t mode() const { return mode_; }
  uint8_t* memory() { return vram_.data(); }
  const uint8_t* memory() const { return vram_.data(); }
  // The colour registers' ports (kDacWriteIndex, kDacData); other ports change nothing.
  void port_write(uint16_t port, uint8_t value);
  // 256 entries of red, green, blue, each 0 to 63, in index order.
  const std::array<uint8_t, 768>& palette() const { return dac_; }
  void reset();

 private:
  std::array<uint8_t, 65536> vram_{};
  std::array<uint8_t, 768> dac_{};
  uint8_t mode_ = kModeText;
  uint8_t write_index_ = 0;
  uint8_t component_ = 0;
};

}  // namespace plat
