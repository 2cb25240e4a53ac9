// text_watch: the text screen as last drawn, against the text screen now.
#include "text_watch.h"

#include "../common/rgb.h"

namespace plat {

void TextWatch::mode_set(uint8_t mode, Clock::time_point now) {
  mode_ = mode;
  since_ = now;
  redraw_ = true;
}

bool TextWatch::cursor_on(Clock::time_point now) const { return cursor_blink_on(now - since_); }

// Outside the text mode the result is an empty Shown, so two of them compare equal and neither
// changed text nor a blink asks for a draw.
TextWatch::Shown TextWatch::shown(const TextScreen& text, Clock::time_point now) const {
  if (mode_ != kModeText) return {};
  return {text, cursor_on(now) && text.cursor_shape() != 0};
}

bool TextWatch::changed(const TextScreen& text, Clock::time_point now) const {
  return redraw_ || !(shown(text, now) == shown_);
}

// `now` should be the time the draw itself used; otherwise the cursor state kept here may differ
// from the one on screen.
void TextWatch::drawn(const TextScreen& text, Clock::time_point now) {
  shown_ = shown(text, now);
  redraw_ = false;
}

}  // namespace plat
