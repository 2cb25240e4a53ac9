// clip: the span of --from and --to in the whole run, followed place by place as the run reaches them.
#include "clip.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace app {

// Resolves the two option texts to places on the timeline, then moves a state from before through
// recording to over as the run reports its places. open() has to succeed before attach(), which
// chains reached() behind any place handler already installed. Captures read the state and use the
// conversions here to place moments and audio blocks within the span.
bool Clip::open(const Options& o, const plat::Timeline& timeline, std::string& error) {
  timeline_ = timeline;
  const auto point = [&](const std::string& text, const char* option, std::optional<plat::Place>& out) {
    if (text.empty()) return true;
    ClipPoint p;
    plat::Place place;
    if (!parse_clip_point(text, p) || !resolve_clip_point(p, timeline, option, place, error)) {
      // The general message fills in only when no better one was written, so error must come in
      // empty.
      if (error.empty()) error = std::string("bad value for ") + option + ": " + text;
      return false;
    }
    out = place;
    return true;
  };
  if (!point(o.from, "--from", from_) || !point(o.to, "--to", to_)) return false;
  if (from_ && to_ && order(*from_, *to_) > 0) {
    error = "--from " + plat::place_text(*from_) + " comes after --to " + plat::place_text(*to_);
    return false;
  }
  state_.store(from_ ? State::before : State::recording);
  return true;
}

void Clip::attach(plat::Hooks& hooks, const plat::Timer& timer) {
  timer_ = &timer;
  if (!from_ && !to_) return;
  auto earlier = std::move(hooks.on_place);
  hooks.on_place = [this, earlier = std::move(earlier)](const plat::Place& place) {
    if (earlier) earlier(place);
    reached(place);
  };
}

int Clip::order(const plat::Place& a, const plat::Place& b) const {
  const uint64_t ua = timeline_->units(a);
  const uint64_t ub = timeline_->units(b);
  return ua < ub ? -1 : (ua > ub ? 1 : 0);
}

void Clip::reached(const plat::Place& place) {
  if (state_.load() == State::before && order(place, *from_) >= 0) {
    if (timer_ != nullptr) {
      // The stamps are stored before the state, so a thread that sees recording also sees them.
      start_tick_.store(timer_->ticks());
      start_since_install_.store(timer_->ticks_since_install());
    }
    state_.store(State::recording);
  }
  // Tested in the same call as the start, so one jump past both places goes straight to over. The
  // strict comparison keeps the --to place itself in the span.
  if (state_.load() == State::recording && to_ && order(place, *to_) > 0) state_.store(State::over);
}

double Clip::start_seconds() const { return from_ ? timeline_->seconds(*from_) : 0.0; }

double Clip::end_seconds() const {
  if (!to_) return 0.0;
  return static_cast<double>(timeline_->end_units(*to_)) / static_cast<double>(timeline_->units_per_second());
}

double Clip::clip_seconds(double run_seconds) const {
  const double r = run_seconds - start_seconds();
  if (!timeline_) return r;
  const double frames = r * timeline_->fps();
  const double whole = std::round(frames);
  // At 50 frames a second, 0.0600000001 s is 3.000000005 frames, which snaps to 3 and returns
  // 3/50.
  return std::fabs(frames - whole) < 1e-6 ? whole / timeline_->fps() : r;
}

uint64_t Clip::first_sample(int rate) const { return from_ ? timeline_->sample(timeline_->units(*from_), rate) : 0; }

uint64_t Clip::end_sample(int rate) const { return to_ ? timeline_->sample(timeline_->end_units(*to_), rate) : kOpen; }

void Clip::span_of(uint64_t at, std::size_t count, int rate, std::size_t& first, std::size_t& n) const {
  const uint64_t lo = std::max(at, first_sample(rate));
  const uint64_t hi = std::min(at + count, end_sample(rate));
  // For a span of samples 100 to 250, a block of 50 at 80 gives first 20 and n 30. A block of 50
  // at 0 lies wholly before it: first is capped at 50 and n is 0.
  first = static_cast<std::size_t>(std::min<uint64_t>(lo - at, count));
  n = hi > lo ? static_cast<std::size_t>(hi - lo) : 0;
}

}  // namespace app
