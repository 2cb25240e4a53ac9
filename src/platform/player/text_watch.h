// text_watch: when a live host must draw the screen again while the demo shows no new frame.
#pragma once

#include <chrono>
#include <cstdint>

#include "../machine/textscreen.h"
#include "../platform.h"

namespace plat {

// Both live hosts draw a frame when the demo shows one; between frames (the final wait, a pause)
// they draw again only when what the screen shows has changed: after a mode set or a request, when
// the text screen's text or colours change, or when the cursor blinks.
class TextWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // The cursor's blink counts from the mode set.
  void mode_set(uint8_t mode, Clock::time_point now);
  uint8_t mode() const { return mode_; }
  bool cursor_on(Clock::time_point now) const;
  // Something else (the window, a panel) asks for a draw.
  void invalidate() { redraw_ = true; }
  // Whether a draw was asked for (a mode set, invalidate()) since the last.
  bool requested() const { return redraw_; }
  // Whether a draw now would show something the last draw did not.
  bool changed(const TextScreen& text, Clock::time_point now) const;
  // A draw at `now` showed `text`.
  void drawn(const TextScreen& text, Clock::time_point now);

 private:
  // What the screen shows of the text screen: the console and whether the cursor is lit; nothing in
  // the graphics mode.
  struct Shown {
    TextScreen text;
    bool cursor = false;
    bool operator==(const Shown&) const = default;
  };
  Shown shown(const TextScreen& text, Clock::time_point now) const;

  uint8_t mode_ = kModeText;
  Clock::time_point since_{};
  Shown shown_;
  bool redraw_ = true;
};

}  // namespace plat
