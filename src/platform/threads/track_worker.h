// track_worker: a track rendered ahead on a thread of its own, below the player's own threads.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "../audio/track.h"

namespace plat {

// Renders `track` to its end from the moment it is made, at a lower priority than the window's
// and the audio device's threads, so that rendering ahead never takes their time. Stops when
// destroyed; the track keeps what was rendered.
class TrackWorker {
 public:
  explicit TrackWorker(std::shared_ptr<Track> track);
  ~TrackWorker();
  TrackWorker(const TrackWorker&) = delete;
  TrackWorker& operator=(const TrackWorker&) = delete;

 private:
  std::shared_ptr<Track> track_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// Lowers the calling thread's scheduling priority (a background thread's).
void lower_this_threads_priority();

}  // namespace plat
