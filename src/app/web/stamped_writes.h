// stamped_writes: the run's chip writes with the sample frame each falls on, for the worklet's chip.
#pragma once

#include <vector>

#include "../../platform/machine/oplbus.h"
#include "../../platform/machine/timer.h"

namespace app {

// Each write falls on its tick's frame at `rate`, as the headless run renders it: the timer
// handler's writes at their tick, the main flow's at the last tick before them. Kept as frame,
// register, value, three numbers a write, until taken.
class StampedWrites {
 public:
  void listen(plat::OplBus& bus, int rate) {
    rate_ = rate;
    bus.add_listener([this](const plat::OplWrite& w) {
      if (!keep_) return;
      writes_.push_back(static_cast<double>(plat::tick_position(w.tick, rate_)));
      writes_.push_back(w.reg);
      writes_.push_back(w.val);
    });
  }
  // A write of the page's own at `frame` (the chip's registers at a place moved to).
  void add(double frame, uint8_t reg, uint8_t val) {
    if (!keep_) return;
    writes_.insert(writes_.end(), {frame, static_cast<double>(reg), static_cast<double>(val)});
  }
  // Whether anybody hears them: when nobody does they are not kept.
  void set_kept(bool keep) { keep_ = keep; }
  int rate() const { return rate_; }
  const std::vector<double>& writes() const { return writes_; }
  const std::vector<double>& taken() const { return taken_; }
  // The writes kept since the last take, and none left.
  const std::vector<double>& take() {
    taken_.swap(writes_);
    writes_.clear();
    return taken_;
  }
  void clear() {
    writes_.clear();
    taken_.clear();
  }

 private:
  int rate_ = 0;
  bool keep_ = true;
  std::vector<double> writes_;
  std::vector<double> taken_;
};

}  // namespace app
