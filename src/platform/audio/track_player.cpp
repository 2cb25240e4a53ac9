// track_player: the track's samples between the ticks, silence where the render has not reached.
#include "track_player.h"

#include <algorithm>
#include <cstring>

namespace plat {

void TrackPlayer::start_at(uint64_t position) {
  position_.store(position);
  deviated_.store(false);
  handed_over_ = false;
}

void TrackPlayer::render(int16_t* out, std::size_t frames) {
  if (deviated_.load() && live_ != nullptr) {
    if (!handed_over_) {
      live_->start_at(position_.load());
      handed_over_ = true;
    }
    live_->render(out, frames);
    position_.fetch_add(frames);
    return;
  }
  std::size_t done = 0;
  while (done < frames) {
    const uint64_t due = AudioEngine::tick_position(timer_.ticks() + 1, rate());
    const uint64_t at = position_.load();
    if (due <= at) {
      timer_.tick();  // its writes belong before the samples at its position
      continue;
    }
    const auto n = static_cast<std::size_t>(std::min<uint64_t>(frames - done, due - at));
    copy(out + done * AudioEngine::kChannels, n);
    position_.fetch_add(n);
    done += n;
  }
}

void TrackPlayer::copy(int16_t* out, std::size_t frames) {
  const uint64_t at = position_.load();
  const uint64_t rendered = track_->rendered();
  const uint64_t have = rendered > at ? std::min<uint64_t>(frames, rendered - at) : 0;
  if (have > 0) std::memcpy(out, track_->at(at), have * AudioEngine::kChannels * sizeof(int16_t));
  std::fill(out + have * AudioEngine::kChannels, out + frames * AudioEngine::kChannels, int16_t{0});
  // Past the end of a complete track there is nothing to wait for: that silence is the run's.
  if (have < frames && !track_->complete()) starved_.fetch_add(frames - have);
}

}  // namespace plat
