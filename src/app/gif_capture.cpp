// gif_capture: screens onto the GIF's frames, equal frames joined, each picture written once its length is known.
#include "gif_capture.h"

#include <algorithm>
#include <cmath>

#include "../platform/common/rgb.h"
#include "../platform/io/output_target.h"
#include "../platform/io/say.h"

namespace app {

namespace {

constexpr int kWidth = plat::kTextPixelWidth;  // the text screen's size; graphics pixels doubled
constexpr int kHeight = plat::kTextPixelHeight;

}  // namespace

GifCapture::~GifCapture() {
  if (link_ != nullptr) link_->detach();
}

bool GifCapture::open(const Options& o, std::string& error) {
  // A GIF holds the exact pixels: each frame's colours are the screen's own.
  if (crt_captures(o)) {
    error = "--crt on is for MP4 video and PNG frames; " + plat::output_name(o.gif) + " keeps the exact pixels";
    return false;
  }
  fps_ = o.fps > 0 ? o.fps : plat::kStandardFps;
  path_ = o.gif;
  return writer_.open(o.gif, kWidth, kHeight, plat::Naming::given, error);
}

void GifCapture::attach(plat::Machine& machine, plat::Hooks& hooks, bool headless) {
  machine_ = &machine;
  headless_ = headless;
  link_ = ListenerLink<GifCapture>::to(this);
  hooks.add_frame_observer([link = link_](const plat::Machine& m, const plat::RunState&) {
    link->call([&](GifCapture& self) {
      const double seconds = static_cast<double>(self.presented_++) / self.fps_;
      self.reached_ = std::max(self.reached_, static_cast<double>(self.presented_) / self.fps_);
      if (!self.clip_.recording()) return;
      self.screen(plat::ScreenImage::graphics_of(m.video, self.clip_.clip_seconds(seconds)));
      self.text_.graphics_shown();
    });
  });
  if (!headless) return;
  // Headless, the final wait's places come on the main flow: the credits' screen is read there.
  auto earlier = std::move(hooks.on_place);
  hooks.on_place = [link = link_, earlier = std::move(earlier)](const plat::Place& place) {
    if (earlier) earlier(place);
    if (place.stage != plat::Place::Stage::wait) return;
    link->call([&](GifCapture& self) { self.poll(self.clip_.timeline().seconds(place)); });
  };
}

void GifCapture::poll(double seconds) {
  reached_ = std::max(reached_, seconds);
  if (machine_ == nullptr || !clip_.recording()) return;
  if (auto image = text_.next(machine_->video, machine_->text, clip_.clip_seconds(seconds))) screen(*image);
}

int64_t GifCapture::frame_at(double clip_seconds) const {
  // The first frame whose moment is no earlier (a moment on a frame's boundary is that frame's).
  return static_cast<int64_t>(std::ceil(clip_seconds * fps_ - 1e-6));
}

int64_t GifCapture::hundredths(int64_t frame) const { return (frame * 200 + fps_) / (2 * fps_); }

void GifCapture::screen(plat::ScreenImage image) {
  const int64_t from = std::max<int64_t>(frame_at(image.seconds), 0);
  settle(from);
  current_ = image;
}

GifCapture::Picture GifCapture::draw(int64_t frame) const {
  Picture p;
  p.indices.resize(static_cast<std::size_t>(kWidth) * kHeight);
  if (current_->text) {
    const double at = static_cast<double>(frame) / fps_;
    plat::text_to_indices(current_->console,
                          plat::cursor_blink_on(std::chrono::duration<double>(at - current_->text_since)),
                          p.indices.data());
    for (int i = 0; i < 16; ++i)
      p.palette[static_cast<std::size_t>(i)] = static_cast<uint32_t>(plat::kTextPalette[i][0]) << 16 |
                                               static_cast<uint32_t>(plat::kTextPalette[i][1]) << 8 |
                                               plat::kTextPalette[i][2];
    return p;
  }
  const uint8_t* vram = current_->video.memory();
  for (int y = 0; y < kHeight; ++y) {
    const uint8_t* row = vram + static_cast<std::ptrdiff_t>(y / 2) * plat::kGraphicsWidth;
    uint8_t* out = p.indices.data() + static_cast<std::ptrdiff_t>(y) * kWidth;
    for (int x = 0; x < kWidth; ++x) out[x] = row[x / 2];
  }
  const auto& dac = current_->video.palette();
  for (std::size_t i = 0; i < 256; ++i)
    p.palette[i] = static_cast<uint32_t>(plat::expand6(dac[i * 3])) << 16 |
                   static_cast<uint32_t>(plat::expand6(dac[i * 3 + 1])) << 8 | plat::expand6(dac[i * 3 + 2]);
  return p;
}

void GifCapture::settle(int64_t frame) {
  if (!current_) {
    next_ = std::max(next_, frame);
    return;
  }
  // A graphics frame looks the same all along; the text screen's cursor may blink from frame to frame.
  const int64_t step = current_->text ? 1 : std::max<int64_t>(frame - next_, 1);
  for (; next_ < frame; next_ += std::min(step, frame - next_)) {
    Picture p = draw(next_);
    if (pending_ && *pending_ == p) continue;
    emit(next_);
    pending_ = std::move(p);
    pending_from_ = next_;
  }
}

// The pending picture, shown until frame `until`.
void GifCapture::emit(int64_t until) {
  if (!pending_ || failed_) return;
  const int64_t length = hundredths(until) - hundredths(pending_from_);
  if (!writer_.write(pending_->indices.data(), pending_->palette, static_cast<int>(std::max<int64_t>(length, 1)))) {
    failed_ = true;
  }
  ++written_;
  pending_.reset();
}

bool GifCapture::close(bool complete) {
  if (link_ != nullptr) link_->detach();
  if (!complete) return true;
  const double end = clip_.ends_early() && clip_.over() ? clip_.end_seconds() : reached_;
  const int64_t last = std::max(frame_at(clip_.clip_seconds(end)), next_ + (pending_ || current_ ? 1 : 0));
  settle(last);
  emit(last);
  if (!failed_ && writer_.finish()) return true;
  plat::say(writer_.error());
  return false;
}

}  // namespace app
