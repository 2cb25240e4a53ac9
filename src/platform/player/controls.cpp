// controls: what the player's keys do to its state, and the status panel's lines.
#include "controls.h"

#include <algorithm>

#include "overlay.h"

namespace plat {

double volume_gain(int level) {
  // The square makes low levels finer: level 50 gives a gain of 0.25, and levels outside 0 to 100
  // count as the nearest end.
  const double v = std::clamp(level, 0, 100) / 100.0;
  return v * v;
}

Controls::Controls(const Settings& settings, Clock::time_point opened)
    : settings_(settings),
      opened_(opened),
      loop_(settings.loop),
      volume_(std::clamp(settings.volume, 0, 100)),
      muted_(settings.muted) {}

// Changes the state held here at once and returns what the caller still has to act on: whether the
// pause state really flipped, whether the gain needs setting again, and a key passed on in `host`
// for it to carry out.
Controls::Changes Controls::perform(PlayerKey key, Clock::time_point now) {
  Changes c;
  switch (key) {
    case PlayerKey::pause:
      c.pause = set_paused(!paused_);
      break;
    case PlayerKey::overlay:
      overlay_ = !overlay_;
      break;
    case PlayerKey::help:
    case PlayerKey::close_help: {
      const bool was = paused_;
      // The help key toggles, while close_help can only close: its first operand is false, so it
      // does nothing when no help is shown.
      set_help(key == PlayerKey::help && !help_);
      // Compared with the earlier state because opening the help over a paused run changes no
      // pause.
      c.pause = was != paused_;
      break;
    }
    case PlayerKey::mute:
      if (!settings_.sound) {
        notify("no sound device", now);
        break;
      }
      muted_ = !muted_;
      c.gain = true;
      notify(muted_ ? "muted" : "sound on", now);
      break;
    case PlayerKey::volume_up:
    case PlayerKey::volume_down:
      if (!settings_.sound) {
        notify("no sound device", now);
        break;
      }
      change_volume(key == PlayerKey::volume_up ? kVolumeStep : -kVolumeStep, now);
      c.gain = true;
      break;
    case PlayerKey::loop:
      loop_ = !loop_;
      notify(loop_ ? "loop on" : "loop off", now);
      break;
    case PlayerKey::restart:
      c.pause = set_paused(false);
      c.host = key;
      break;
    case PlayerKey::step_forward:
    case PlayerKey::step_back:
      // Stepping leaves the run paused; `pause` stays false if it was paused already, but the step
      // is still passed on.
      c.pause = set_paused(true);
      c.host = key;
      break;
    case PlayerKey::seek_back:
    case PlayerKey::seek_forward:
    case PlayerKey::start:
    case PlayerKey::picture:
    case PlayerKey::object:
    case PlayerKey::credits:
    case PlayerKey::fullscreen:
    case PlayerKey::screenshot:
    case PlayerKey::quit:
    case PlayerKey::crt:
      c.host = key;
      break;
    case PlayerKey::none:
      break;
  }
  return c;
}

// The help pauses the run while it shows, unless it was paused already; closing it resumes what it paused.
void Controls::set_help(bool shown) {
  if (shown == help_) return;
  help_ = shown;
  if (shown && !paused_) {
    set_paused(true);
    // Must follow set_paused(), which clears this flag.
    help_paused_ = true;
  } else if (!shown && help_paused_) {
    set_paused(false);
  }
}

std::string crt_notice(crt::Mode mode, bool shown) {
  std::string notice = std::string("CRT look ") + crt::mode_name(mode);
  // Only the automatic mode depends on the size, so `shown` is ignored for the others.
  if (mode == crt::Mode::automatic) notice += shown ? " (on at this size)" : " (off at this size)";
  return notice;
}

bool Controls::set_paused(bool paused) {
  // Both claims on the pause are dropped even if the state stays the same. A pause asked for
  // explicitly during a hold is therefore not undone when the hold ends, and closing the help
  // resumes nothing after the pause key was used meanwhile.
  held_ = false;
  help_paused_ = false;
  if (paused == paused_) return false;
  paused_ = paused;
  return true;
}

bool Controls::hold(bool held) {
  // A hold takes effect only on a running program and remembers that it did so; its release
  // resumes only that pause, never one that was there before. The result tells whether the pause
  // state changed.
  if (held && !paused_) {
    paused_ = true;
    held_ = true;
    return true;
  }
  if (!held && held_ && paused_) return set_paused(false);
  if (!held) held_ = false;
  return false;
}

void Controls::change_volume(int step, Clock::time_point now) {
  volume_ = std::clamp(volume_ + step, 0, 100);
  muted_ = false;  // a volume key is meant to be heard
  notify("volume " + std::to_string(volume_) + "%", now);
}

void Controls::notify(const std::string& notice, Clock::time_point now) {
  notice_ = notice;
  notice_until_ = now + kNoticeTime;
}

void Controls::presented(Clock::time_point now) {
  // The times kept here cover about the last second, and the newest always stays.
  presents_.push_back(now);
  while (presents_.size() > 1 && now - presents_.front() > std::chrono::seconds(1)) presents_.pop_front();
}

double Controls::measured_fps(Clock::time_point now) const {
  // A rate needs two times, and a picture that stood still for over a second counts as 0 rather
  // than its old rate.
  if (presents_.size() < 2 || now - presents_.back() > std::chrono::seconds(1)) return 0.0;
  const double span = std::chrono::duration<double>(presents_.back() - presents_.front()).count();
  // Intervals are counted, not presents: 31 presents spanning 0.5 s make 30 / 0.5 = 60. A zero
  // span would divide by zero.
  return span > 0 ? static_cast<double>(presents_.size() - 1) / span : 0.0;
}

std::vector<std::string> Controls::status(Clock::time_point now, const std::string& stage, uint32_t frame,
                                          int song_step, const std::optional<Place>& place) const {
  Status s;
  // Nothing erases an old notice; it just stops being copied once its time is over.
  if (now < notice_until_) s.notice = notice_;
  s.hint = settings_.hints && !help_ && now - opened_ < kHintTime;
  s.details = overlay_;
  s.stage = stage;
  s.frame = frame;
  s.fps = overlay_ ? measured_fps(now) : 0.0;
  s.song_step = song_step;
  s.paused = paused_;
  s.looping = loop_;
  s.no_sound = !settings_.sound;
  s.no_sound_hint = s.no_sound && now - opened_ < kHintTime;
  // The place is tested against the timeline first, so timeline_lines() gets only places the
  // timeline contains.
  if (overlay_ && timeline_ && place && timeline_->contains(*place)) s.timeline = timeline_lines(*timeline_, *place);
  return status_lines(s);
}

}  // namespace plat
