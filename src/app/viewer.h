// viewer: the window's moves through a run (seeks, steps, Home, the scenes, loops): each place shown
// exactly as the whole run shows it, with the whole run's sound from there.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "../platform/audio/engine.h"
#include "../platform/audio/track.h"
#include "../platform/audio/track_player.h"
#include "../platform/common/host.h"
#include "../platform/common/pc.h"
#include "../platform/common/timeline.h"
#include "../platform/machine/oplbus.h"
#include "../platform/threads/timerthread.h"
#include "../platform/threads/track_worker.h"
#include "setup/options.h"
#include "window.h"

namespace app {

// Every run is the same for its options and seed, so a place is reached by playing the run again
// from its start unshown, on the headless clock, up to that place (the whole run takes about a
// tenth of a second), then showing it. The sound cannot be played again so (the chip's emulators
// keep no state that could be restored), so the whole run's audio is rendered ahead, from its chip
// writes worked out before the run, on a thread of its own; after a move the device plays it from
// the place's sample, the song's ticks running at their positions as before. A run that leaves the
// whole run's timeline (Escape in the picture scene starts the song early) goes on with a live chip.
//
// Every call comes from the main flow.
class Viewer {
 public:
  // `end_recordings(move)` completes the run's captures where the first move leaves the run (and
  // lets the music's engine go); `writes` are the whole run's (whole_run_writes).
  Viewer(plat::Pc& pc, const Options& o, const std::vector<uint8_t>& song, const plat::Timeline& timeline,
         std::vector<plat::OplWrite> writes, Window& window, std::function<void(const char* move)> end_recordings);
  ~Viewer();
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  // The backend the demo sees: `window`'s, but for the frames and polls that are not shown.
  plat::Host* host(plat::Host* window);
  // The captures have ended: the window's own backend from now on.
  void set_window_host(plat::Host* window) { window_ = window; }
  // The run so far ends as after a stop, and the same run plays again (`new_run`: with a new seed,
  // unless --seed gave one) unshown up to `place`, which is then shown. `move` names it.
  void move(const plat::Place& place, bool new_run, const char* move);
  // The frame or poll now being made is shown (not one on the way to a place).
  bool showing() const;
  // After the run: the sound rings out a little, the window answering (`idle`), then fades.
  void ring_out(const std::function<void()>& idle);

 private:
  class Backend;
  std::optional<plat::Place> here() const;  // where the run is now
  void arrive();
  void start_track();

  plat::Pc& pc_;
  Options options_;
  const std::vector<uint8_t>& song_;
  plat::Timeline timeline_;
  Window& window_host_;
  std::function<void(const char*)> end_recordings_;
  std::unique_ptr<Backend> backend_;
  plat::Host* window_ = nullptr;
  bool moved_ = false;
  std::optional<plat::Place> target_;  // the place being made, unshown
  uint64_t frames_ = 0;                // frames presented since the run began again
  std::optional<uint32_t> calendar_;   // the run's clock reading, which seeds it unless --seed did
  uint64_t install_tick_ = 0;          // when the whole run's song starts
  std::vector<plat::OplWrite> writes_;
  std::shared_ptr<plat::Track> track_;
  std::unique_ptr<plat::TrackWorker> worker_;
  std::unique_ptr<plat::TrackPlayer> player_;
  std::unique_ptr<plat::AudioEngine> standby_;  // the live chip a run leaving the track goes on with
  std::unique_ptr<plat::TimerThread> clock_;    // without a sound device, after a move
};

}  // namespace app
