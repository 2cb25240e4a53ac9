// oplbus: what stands behind the OPL2 ports: the address latch and the listeners of each register write.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "timer.h"

namespace plat {

// One register write as the chip sees it, with the moment it happened.
struct OplWrite {
  uint64_t tick;           // ticks since the program started
  uint32_t since_install;  // ticks since the timer handler was installed (0 before)
  uint8_t reg;
  uint8_t val;
};

// Each write is stamped with the moment the timer gives.
//
// Threads: port writes come from the main flow (the instruments' set-up, the release) and from the
// song steps inside the timer's ticks, so listeners run on the ticking thread too: the audio
// callback's thread in a window run. Listeners are added before the run starts.
class OplBus {
 public:
  explicit OplBus(const Timer& clock) : clock_(clock) {}
  OplBus(const OplBus&) = delete;
  OplBus& operator=(const OplBus&) = delete;

  // The address port (kOplAddressPort) latches the register, the data port (kOplDataPort) writes it.
  void port_write(uint16_t port, uint8_t value);
  uint8_t status() const { return 0; }
  // Called for every register write, in order (emulator, logs, captures).
  void add_listener(std::function<void(const OplWrite&)> listener) { listeners_.push_back(std::move(listener)); }
  uint64_t writes() const { return writes_; }
  void reset();

 private:
  const Timer& clock_;
  uint8_t address_ = 0;
  uint64_t writes_ = 0;
  std::vector<std::function<void(const OplWrite&)>> listeners_;
};

}  // namespace plat
