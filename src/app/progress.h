// progress: how far a video export is, as a bar on a terminal or one summary line at the end.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "../platform/common/run_state.h"
#include "../platform/machine/timer.h"
#include "setup/options.h"
#include "setup/whole_run.h"

namespace app {

// The whole run's timeline in seconds (to the end of the release tail), estimated from what has
// happened by `now`: the scenes' frame counts without Escape, then the final wait's end, which
// follows from the song position once the music plays, then the tail.
double estimate_run_seconds(const plat::Timer& timer, const plat::RunState& run, const Options& o, int fps, double now);

class ProgressBar {
 public:
  // `terminal`: draw a bar, redrawn a few times a second; otherwise only the summary.
  ProgressBar(std::string path, int fps, bool terminal);
  void set_total(int64_t frames) { total_.store(frames); }
  // From the encoder: frames done and the timeline's seconds they cover.
  void update(int64_t frames, double seconds);
  // The summary line, replacing the bar: frames, length, size (when known: a file), speed.
  void done(int64_t frames, double seconds, int width, int height, std::optional<uintmax_t> bytes);

 private:
  std::string line(int64_t frames, double seconds, double elapsed) const;
  double elapsed() const;

  std::string path_;
  int fps_;
  bool terminal_;
  std::atomic<int64_t> total_{0};
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_{};
  std::mutex lock_;
};

}  // namespace app
