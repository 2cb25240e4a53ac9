// web_host: the browser backend: each frame handed to the page, which shows it at its deadline.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "../common/host.h"
#include "../machine/machine.h"
#include "../platform.h"

namespace plat {

// The page does the waiting. While it waits for a frame's deadline (or between two polls of the
// final wait, or while the tab is hidden) the run is suspended and the browser's event loop goes
// on: keys reach the data port, the audio worklet is fed and its ticks run, the canvas is painted.
class WebHost : public Host {
 public:
  using Clock = std::chrono::steady_clock;
  // Shows `machine`'s screen.
  explicit WebHost(const Machine& machine) : machine_(&machine) {}
  // Longest time between two redraws of the text screen while the final wait idles.
  static constexpr std::chrono::milliseconds kTextRefresh{250};

  void frame_shown() override;
  void idle() override;
  void mode_set(uint8_t mode) override;

  // What the screen shows now, as RGBA rows: 320 by 200 in graphics mode, 640 by 400 in text mode.
  const uint8_t* draw(int& width, int& height);

 private:
  bool cursor_on(Clock::time_point now) const;

  const Machine* machine_;
  uint8_t mode_ = kModeText;
  std::vector<uint8_t> indices_;  // the text screen's palette indices
  std::vector<uint8_t> rgba_;
  Clock::time_point text_since_{};  // the cursor's blink counts from the mode set
  Clock::time_point drawn_at_{};
  bool drawn_cursor_ = false;
  bool redraw_ = true;
};

}  // namespace plat
