// track_player: a device's sound from a rendered track, from any place in it, with the run's ticks at their positions.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "../machine/timer.h"
#include "engine.h"
#include "sound_source.h"
#include "track.h"

namespace plat {

// Plays the track from a sample position on, running `timer`'s ticks at their positions as the
// engine does, so the song's clock goes on with the sound. Where the track is not rendered yet the
// device hears silence and the clock still runs, so the sound joins in when the render passes.
//
// A run that leaves the track's timeline (its song starting earlier than the track's, after Escape
// in the picture scene) is handed to a live engine that has heard the bus: from then on it plays.
//
// Threads: start_at() and take_over() from the main flow while no device pulls; render() from the
// device's callback; deviate() from any thread.
class TrackPlayer final : public SoundSource {
 public:
  TrackPlayer(std::shared_ptr<const Track> track, Timer& timer) : track_(std::move(track)), timer_(timer) {}

  // The next render begins at sample frame `position`; the ticks before it have run.
  void start_at(uint64_t position);
  // The engine that plays if the run leaves the track (nullptr: none); it must hear the bus.
  void take_over(AudioEngine* live) { live_ = live; }
  // The run has left the track's timeline: the live engine plays from the next block on.
  void deviate() { deviated_.store(true); }
  bool deviated() const { return deviated_.load(); }

  void render(int16_t* out, std::size_t frames) override;
  int rate() const override { return track_->rate(); }
  uint64_t position() const { return position_.load(); }
  // Frames of silence played because the track was not rendered that far yet.
  uint64_t starved() const { return starved_.load(); }

 private:
  void copy(int16_t* out, std::size_t frames);

  std::shared_ptr<const Track> track_;
  Timer& timer_;
  AudioEngine* live_ = nullptr;
  std::atomic<bool> deviated_{false};
  bool handed_over_ = false;
  std::atomic<uint64_t> position_{0};
  std::atomic<uint64_t> starved_{0};
};

}  // namespace plat
