// track: a whole run's audio rendered ahead from its chip writes, readable while it grows.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "../machine/oplbus.h"
#include "../machine/timer.h"
#include "engine.h"

namespace plat {

// The audio a run's engine makes of `writes` (each applied at its tick's position, as the bus
// stamped it), then the release tail: sample for sample what a headless run's --wav holds.
//
// Threads: render_some() from one thread at a time (a worker, or the page between frames); the
// rendered frames, rendered() and complete() from any thread.
class Track {
 public:
  Track(OplCore core, bool waveforms, std::vector<OplWrite> writes, int rate = AudioEngine::kRate);
  ~Track();
  Track(const Track&) = delete;
  Track& operator=(const Track&) = delete;

  // Renders at least `frames` more frames (or the rest); false once the track is complete. The
  // chip is let go when it is, so that a core allowing one chip at a time is free again.
  bool render_some(std::size_t frames);
  // Frames rendered so far; those before it never change.
  uint64_t rendered() const { return rendered_.load(std::memory_order_acquire); }
  bool complete() const { return complete_.load(std::memory_order_acquire); }
  // Frame `frame` (below rendered()): its interleaved samples.
  const int16_t* at(uint64_t frame) const { return buffer_.get() + frame * AudioEngine::kChannels; }
  int rate() const { return rate_; }

 private:
  void append(const int16_t* frames, std::size_t count);

  int rate_;
  Timer timer_;
  std::unique_ptr<AudioEngine> engine_;
  std::vector<OplWrite> writes_;
  std::size_t next_write_ = 0;
  uint64_t capacity_ = 0;
  std::unique_ptr<int16_t[]> buffer_;
  std::atomic<uint64_t> rendered_{0};
  std::atomic<bool> complete_{false};
};

}  // namespace plat
