// chipcapture: the writes of a capture kept with their times, and the file written at the end.
#include "chipcapture.h"

#include <algorithm>
#include <cmath>

namespace plat {

int64_t EncodedCapture::units(double seconds) const { return std::llround(seconds * units_); }

void EncodedCapture::write(double seconds, uint8_t reg, uint8_t val) {
  if (!keeps(reg)) return;
  at_ = std::max<int64_t>(at_, units(seconds));
  writes_.push_back({at_, reg, val});
}

bool EncodedCapture::finish(double end_seconds) {
  const std::vector<uint8_t> bytes = encode(writes_, units(end_seconds));
  if (!file_.write(bytes.data(), bytes.size())) {
    file_.discard();
    return false;
  }
  return file_.commit();
}

}  // namespace plat
