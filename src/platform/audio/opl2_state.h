// opl2_state: the chip's registers as its writes have set them, and that state as writes that set it anew.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "opl2.h"

namespace plat::opl2 {

// Every register of a chip that starts reset (all 0) and then the platform's set-up.
class RegisterState {
 public:
  explicit RegisterState(bool waveforms) {
    const RegisterWrite setup = setup_write(waveforms);
    values_[setup.reg] = setup.val;
  }
  void write(uint8_t reg, uint8_t val) { values_[reg] = val; }
  uint8_t value(uint8_t reg) const { return values_[reg]; }

  // Writes that bring a reset chip to this state: every register that exists, each voice's
  // settings before the keys that sound it (the rhythm register, then the key-on bank, last).
  std::vector<RegisterWrite> writes() const {
    std::vector<RegisterWrite> out;
    const auto keys = [](int reg) { return reg == kRhythm || (reg >= kKeyOnBlock && reg <= kKeyOnBlock + 8); };
    for (int reg = 0; reg < 256; ++reg) {
      if (register_exists(reg) && !keys(reg)) out.push_back({static_cast<uint8_t>(reg), values_[reg]});
    }
    out.push_back({kRhythm, values_[kRhythm]});
    for (int reg = kKeyOnBlock; reg <= kKeyOnBlock + 8; ++reg) out.push_back({static_cast<uint8_t>(reg), values_[reg]});
    return out;
  }

 private:
  std::array<uint8_t, 256> values_{};
};

}  // namespace plat::opl2
