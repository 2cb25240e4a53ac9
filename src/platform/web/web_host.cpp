// web_host: frames and the text screen as RGBA for the page; the waits are the page's.
#include "web_host.h"

#include "../common/rgb.h"

// The page's side (host_library.js): present() returns at the frame's deadline, idle() a little
// later; show() replaces what the canvas shows at once.
extern "C" {
void flamecube_web_present(const uint8_t* rgba, int width, int height);
void flamecube_web_show(const uint8_t* rgba, int width, int height);
void flamecube_web_idle();
}

namespace plat {

namespace {

constexpr std::size_t kMaxPixels = static_cast<std::size_t>(kTextPixelWidth) * kTextPixelHeight;

}  // namespace

void WebHost::mode_set(uint8_t mode) {
  mode_ = mode;
  redraw_ = true;
  text_since_ = Clock::now();
}

bool WebHost::cursor_on(Clock::time_point now) const { return cursor_blink_on(now - text_since_); }

const uint8_t* WebHost::draw(int& width, int& height) {
  rgb_.resize(kMaxPixels * 3);
  rgba_.resize(kMaxPixels * 4);
  const Clock::time_point now = Clock::now();
  if (mode_ == kModeText) {
    width = kTextPixelWidth;
    height = kTextPixelHeight;
    drawn_cursor_ = cursor_on(now);
    text_to_rgb(machine_->text, drawn_cursor_, rgb_.data());
  } else {
    width = kGraphicsWidth;
    height = kGraphicsHeight;
    graphics_to_rgb(machine_->video, rgb_.data());
  }
  const std::size_t count = static_cast<std::size_t>(width) * height;
  for (std::size_t i = 0; i < count; ++i) {
    rgba_[4 * i] = rgb_[3 * i];
    rgba_[4 * i + 1] = rgb_[3 * i + 1];
    rgba_[4 * i + 2] = rgb_[3 * i + 2];
    rgba_[4 * i + 3] = 0xFF;
  }
  drawn_at_ = now;
  redraw_ = false;
  return rgba_.data();
}

void WebHost::frame_shown() {
  int width = 0;
  int height = 0;
  const uint8_t* rgba = draw(width, height);
  flamecube_web_present(rgba, width, height);
}

void WebHost::idle() {
  // Redrawn when the cursor blinks, after a mode set, and now and then in case the text changed.
  const Clock::time_point now = Clock::now();
  if (redraw_ || now - drawn_at_ >= kTextRefresh || (mode_ == kModeText && cursor_on(now) != drawn_cursor_)) {
    int width = 0;
    int height = 0;
    const uint8_t* rgba = draw(width, height);
    flamecube_web_show(rgba, width, height);
  }
  flamecube_web_idle();
}

}  // namespace plat
