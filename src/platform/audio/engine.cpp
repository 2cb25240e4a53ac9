// engine: sample-accurate ticks inside the rendered stream, the capture and the release tail.
#include "engine.h"

#include <algorithm>
#include <cmath>

namespace plat {

namespace {

constexpr std::size_t kBlockFrames = 1024;  // push mode renders in blocks of this many frames
constexpr double kPi = 3.14159265358979323846;

void scale_frame(int16_t* frame, double gain) {
  for (int c = 0; c < AudioEngine::kChannels; ++c) frame[c] = static_cast<int16_t>(std::lround(frame[c] * gain));
}

uint64_t frames_in(std::chrono::milliseconds span, int rate) {
  return static_cast<uint64_t>(span.count()) * static_cast<uint64_t>(rate) / 1000;
}

}  // namespace

// What a bus listener holds: the engine while it lives, nullptr after.
struct AudioEngine::Link {
  std::mutex lock;
  AudioEngine* engine = nullptr;
};

AudioEngine::AudioEngine(OplCore core, bool waveforms, Timer& timer, int rate)
    : timer_(timer),
      rate_(rate),
      chip_(core, rate),
      stage_(core, rate),
      scratch_(kBlockFrames * kChannels),
      tail_(rate),
      link_(std::make_shared<Link>()) {
  link_->engine = this;
  // Written either way, so that both settings give the chip the same stream of writes.
  const opl2::RegisterWrite setup = opl2::setup_write(waveforms);
  chip_.write(setup.reg, setup.val);
}

AudioEngine::~AudioEngine() {
  {
    std::lock_guard<std::mutex> hold(link_->lock);
    link_->engine = nullptr;
  }
  if (pushing_) {
    std::lock_guard<std::mutex> hold(timer_.lock());
    timer_.before_tick = nullptr;
  }
}

void AudioEngine::write(uint8_t reg, uint8_t val) {
  std::lock_guard<std::mutex> hold(chip_lock_);
  chip_.write(reg, val);
}

void AudioEngine::listen(OplBus& bus) {
  bus.add_listener([link = link_](const OplWrite& w) {
    std::lock_guard<std::mutex> hold(link->lock);
    if (link->engine != nullptr) link->engine->write(w.reg, w.val);
  });
}

void AudioEngine::render(int16_t* out, std::size_t frames) {
  std::lock_guard<std::mutex> hold(render_lock_);
  if (released_) {
    std::fill(out, out + frames * kChannels, int16_t{0});
    return;
  }
  std::size_t done = 0;
  while (done < frames) {
    const uint64_t due = tick_position(timer_.ticks() + 1, rate_);
    const uint64_t at = position_.load();
    if (due <= at) {
      timer_.tick();  // its writes come before the samples at its position
      continue;
    }
    const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(frames - done, due - at));
    produce(out + done * kChannels, n);
    done += n;
  }
}

void AudioEngine::fade_device(std::chrono::milliseconds fade) {
  device_fade_request_.store(std::max<uint64_t>(1, frames_in(fade, rate_)));
}

void AudioEngine::release_device() {
  std::lock_guard<std::mutex> hold(render_lock_);
  released_ = true;
}

void AudioEngine::drive_from_timer() {
  std::lock_guard<std::mutex> hold(timer_.lock());
  pushing_ = true;
  timer_.before_tick = [this](uint64_t tick) { render_to(tick_position(tick, rate_)); };
}

void AudioEngine::finish() {
  // Holding the timer's lock keeps any other tick source out while the tail is rendered.
  std::lock_guard<std::mutex> hold(timer_.lock());
  if (pushing_) timer_.before_tick = nullptr;
  pushing_ = false;
  begin_tail();
  if (!sink_) {
    tail_finished_.store(true);  // nobody records the tail: nothing to render
    return;
  }
  while (!tail_finished()) produce(scratch_.data(), kBlockFrames);
}

void AudioEngine::render_to(uint64_t target) {
  while (position_.load() < target) {
    const uint64_t n = std::min<uint64_t>(kBlockFrames, target - position_.load());
    produce(scratch_.data(), static_cast<std::size_t>(n));
  }
}

void AudioEngine::produce(int16_t* out, std::size_t frames) {
  const bool muted = muted_.load();
  if (muted && !sink_) {
    std::fill(out, out + frames * kChannels, int16_t{0});  // nobody hears it: spare the emulator
  } else {
    std::lock_guard<std::mutex> hold(chip_lock_);
    chip_.generate(out, frames);
    stage_.process(out, frames);
  }
  const std::size_t keep = within_tail(out, frames);
  if (sink_ && keep > 0) sink_(out, keep);
  captured_.fetch_add(keep);
  if (muted) std::fill(out, out + frames * kChannels, int16_t{0});
  fade_for_device(out, frames);
  position_.fetch_add(frames);
}

// How many of these frames still belong to the run's audio: all of them until the tail begins.
std::size_t AudioEngine::within_tail(int16_t* out, std::size_t frames) {
  if (tail_finished_.load()) return 0;
  if (!tail_running_) {
    if (!tail_requested_.load()) return frames;
    tail_running_ = true;
  }
  const std::size_t kept = tail_.keep(out, frames);
  if (tail_.finished()) tail_finished_.store(true);
  return kept;
}

// The device's own fade (the window is closing): a half-cosine from full level to silence, then
// one block of silence so that the fade's end has left the device's buffer.
void AudioEngine::fade_for_device(int16_t* out, std::size_t frames) {
  if (device_fade_frames_ == 0) {
    device_fade_frames_ = device_fade_request_.load();
    if (device_fade_frames_ == 0) return;
  }
  const uint64_t total = device_fade_frames_ + kBlockFrames;
  for (std::size_t i = 0; i < frames; ++i) {
    const uint64_t t = device_fade_done_ < total ? device_fade_done_++ : total;
    const double gain =
        t < device_fade_frames_
            ? 0.5 * (1.0 + std::cos(kPi * static_cast<double>(t) / static_cast<double>(device_fade_frames_)))
            : 0.0;
    scale_frame(out + i * kChannels, gain);
  }
  if (device_fade_done_ >= total) device_faded_.store(true);
}

}  // namespace plat
