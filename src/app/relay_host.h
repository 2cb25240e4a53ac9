// relay_host: the window's backend as the program sees it during a video export, with a poll after each idle and mode
// set.
#pragma once

#include <cstdint>
#include <functional>

#include "../platform/common/host.h"

namespace app {

// Passes every call on to the window; after the window idles or sets a mode, `poll` runs (the
// video records the text screen then). Main flow only, like every Host.
class RelayHost final : public plat::Host {
 public:
  RelayHost(plat::Host& window, std::function<void()> poll) : window_(window), poll_(std::move(poll)) {}
  void frame_shown() override { window_.frame_shown(); }
  void idle() override {
    window_.idle();
    poll_();
  }
  void mode_set(uint8_t mode) override {
    window_.mode_set(mode);
    poll_();
  }
  uint32_t calendar_time() override { return window_.calendar_time(); }

 private:
  plat::Host& window_;
  std::function<void()> poll_;
};

}  // namespace app
