// track: the writes replayed on a clock of the track's own, the engine pushed by its ticks into a buffer.
#include "track.h"

#include <algorithm>
#include <cstring>

namespace plat {

Track::Track(OplCore core, bool waveforms, std::vector<OplWrite> writes, int rate)
    : rate_(rate), writes_(std::move(writes)) {
  const uint64_t last_tick = writes_.empty() ? 0 : writes_.back().tick;
  // Room for the music, the longest tail and the engine's last block beyond it: never reallocated,
  // so readers may look at the rendered part while it grows.
  capacity_ = AudioEngine::tick_position(last_tick, rate) + static_cast<uint64_t>(rate) * AudioEngine::kTailSeconds +
              static_cast<uint64_t>(rate);
  buffer_ = std::make_unique<int16_t[]>(capacity_ * AudioEngine::kChannels);
  engine_ = std::make_unique<AudioEngine>(core, waveforms, timer_, rate);
  engine_->set_sink([this](const int16_t* f, std::size_t n) { append(f, n); });
  engine_->drive_from_timer();
}

Track::~Track() = default;

void Track::append(const int16_t* frames, std::size_t count) {
  const uint64_t at = rendered_.load(std::memory_order_relaxed);
  const uint64_t n = std::min<uint64_t>(count, capacity_ - at);
  std::memcpy(buffer_.get() + at * AudioEngine::kChannels, frames, n * AudioEngine::kChannels * sizeof(int16_t));
  rendered_.store(at + n, std::memory_order_release);
}

bool Track::render_some(std::size_t frames) {
  if (complete()) return false;
  const uint64_t target = rendered() + frames;
  while (rendered() < target) {
    if (next_write_ == writes_.size()) {
      engine_->finish();  // the release tail
      engine_.reset();
      complete_.store(true, std::memory_order_release);
      return false;
    }
    const OplWrite& w = writes_[next_write_];
    if (timer_.ticks() < w.tick) {
      timer_.tick();  // renders the audio up to the tick's position
      continue;
    }
    engine_->write(w.reg, w.val);
    ++next_write_;
  }
  return true;
}

}  // namespace plat
