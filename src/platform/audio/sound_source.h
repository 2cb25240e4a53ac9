// sound_source: what an audio device's callback pulls: the run's samples, with its ticks at their positions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// Pulled by one audio device's callback thread at a time.
class SoundSource {
 public:
  virtual ~SoundSource() = default;
  // Fills `frames` interleaved stereo frames, running the timer's ticks that fall inside them.
  virtual void render(int16_t* out, std::size_t frames) = 0;
  virtual int rate() const = 0;
};

}  // namespace plat
