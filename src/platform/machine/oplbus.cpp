// oplbus: the chip's address latch; each data write goes to every listener with its moment.
#include "oplbus.h"

namespace plat {

void OplBus::port_write(uint16_t port, uint8_t value) {
  if (port == kOplAddressPort) {
    address_ = value;
    return;
  }
  if (port != kOplDataPort) return;
  ++writes_;
  const OplWrite w{clock_.ticks(), clock_.ticks_since_install(), address_, value};
  for (const auto& listener : listeners_) listener(w);
}

void OplBus::reset() {
  address_ = 0;
  writes_ = 0;
  listeners_.clear();
}

}  // namespace plat
