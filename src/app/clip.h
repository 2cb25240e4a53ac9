// clip: --from and --to: the span of the run that the captures record, followed as the run reaches its places.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "../platform/common/hooks.h"
#include "../platform/common/timeline.h"
#include "../platform/machine/timer.h"
#include "setup/clip_point.h"
#include "setup/options.h"

namespace app {

// From the run's place `from` to `to`, both included; the whole run when neither option is given.
// The span begins when the run reaches `from` (or a later place) and ends when it passes `to`.
// Threads: the run reaches the wait's places on the ticking thread; recording() from any.
class Clip {
 public:
  static constexpr uint64_t kOpen = std::numeric_limits<uint64_t>::max();

  // The span the options ask for in the run of `timeline`; false with one line in `error`.
  bool open(const Options& o, const plat::Timeline& timeline, std::string& error);
  // Follows the run through `hooks`; `timer` gives the moment's ticks when the span begins.
  void attach(plat::Hooks& hooks, const plat::Timer& timer);

  const plat::Timeline& timeline() const { return *timeline_; }
  // --from was given: the captures start with the chip's state at that moment.
  bool starts_later() const { return from_.has_value(); }
  bool recording() const { return state_.load() == State::recording; }
  bool over() const { return state_.load() == State::over; }
  // When the span begins and ends on the run's clock, and its first and end sample frames at
  // `rate` (the end kOpen for a span to the run's end).
  double start_seconds() const;
  double end_seconds() const;  // only when ends_early()
  bool ends_early() const { return to_.has_value(); }
  // A moment of the run on the clip's own clock, which starts with the span; a moment on a frame's
  // boundary stays exactly on the clip's frame boundary (its frames are the run's).
  double clip_seconds(double run_seconds) const;
  uint64_t first_sample(int rate) const;
  uint64_t end_sample(int rate) const;
  // The timer's stamps when the span began.
  uint64_t start_tick() const { return start_tick_.load(); }
  uint32_t start_since_install() const { return start_since_install_.load(); }

  // Which of `count` sample frames, starting at frame `at` of the run's audio, lie in the span:
  // [first, first + n) of them.
  void span_of(uint64_t at, std::size_t count, int rate, std::size_t& first, std::size_t& n) const;

 private:
  enum class State { before, recording, over };
  void reached(const plat::Place& place);
  int order(const plat::Place& a, const plat::Place& b) const;

  std::optional<plat::Timeline> timeline_;
  std::optional<plat::Place> from_;
  std::optional<plat::Place> to_;
  const plat::Timer* timer_ = nullptr;
  std::atomic<State> state_{State::recording};
  std::atomic<uint64_t> start_tick_{0};
  std::atomic<uint32_t> start_since_install_{0};
};

}  // namespace app
