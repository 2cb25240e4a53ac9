// web_host: frames and the text screen as RGBA for the page; the waits are the page's.
#include "web_host.h"

#include <array>
#include <cstring>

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
  // Each pixel's palette index looked up once in the mode's colours, straight into RGBA.
  std::array<std::array<uint8_t, 4>, 256> colours{};
  const uint8_t* indices = nullptr;
  const Clock::time_point now = Clock::now();
  if (mode_ == kModeText) {
    width = kTextPixelWidth;
    height = kTextPixelHeight;
    drawn_cursor_ = cursor_on(now);
    indices_.resize(kMaxPixels);
    text_to_indices(machine_->text, drawn_cursor_, indices_.data());
    indices = indices_.data();
    for (std::size_t i = 0; i < 16; ++i)
      colours[i] = {kTextPalette[i][0], kTextPalette[i][1], kTextPalette[i][2], 0xFF};
  } else {
    width = kGraphicsWidth;
    height = kGraphicsHeight;
    indices = machine_->video.memory();
    const auto& dac = machine_->video.palette();
    for (std::size_t i = 0; i < colours.size(); ++i)
      colours[i] = {expand6(dac[3 * i]), expand6(dac[3 * i + 1]), expand6(dac[3 * i + 2]), 0xFF};
  }
  const std::size_t count = static_cast<std::size_t>(width) * height;
  rgba_.resize(kMaxPixels * 4);
  for (std::size_t i = 0; i < count; ++i) std::memcpy(&rgba_[4 * i], colours[indices[i]].data(), 4);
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
