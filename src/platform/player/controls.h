// controls: the player's state both live hosts share: pause, volume and mute, notices, the hint,
// the help screen, the status panel and the frame rate it shows; the CRT look's notice.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "../common/timeline.h"
#include "../crt/look.h"
#include "keys.h"

namespace plat {

// The volume steps of + and -: level 0 to 100 as the gain it plays at (a square law, so that equal
// steps sound about equally large).
double volume_gain(int level);

// What the corner says when C has chosen `mode`: for auto, whether the look is `shown` at this size.
std::string crt_notice(crt::Mode mode, bool shown);

// The player's keys applied to its state. A host passes its keys' actions to perform() and applies
// what changed: the pause to its clock and sound, the gain to its sound; the actions only a host can
// carry out (fullscreen, screenshot, quit, restart) come back to it.
class Controls {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kHintTime{5};
  static constexpr std::chrono::milliseconds kNoticeTime{2500};
  static constexpr int kVolumeStep = 10;

  struct Settings {
    bool hints = true;  // "F1 help" in the first seconds
    int volume = 100;   // 0 to 100
    bool muted = false;
    bool loop = false;  // --loop
    bool sound = true;  // false: there is no sound device, and the panel says so
  };
  struct Changes {
    bool pause = false;  // paused() changed
    bool gain = false;   // gain() changed
    PlayerKey host = PlayerKey::none;
  };

  Controls(const Settings& settings, Clock::time_point opened);

  // What a key does here; the keys that move in the run (the steps, the seeks, the scenes, R) and
  // those only a host can carry out come back in Changes::host. A step pauses first.
  Changes perform(PlayerKey key, Clock::time_point now);
  // P's pause; true when paused() changed. Ends a hold.
  bool set_paused(bool paused);
  // A pause the host holds while the player is out of sight (focus lost, a hidden tab): it pauses
  // unless paused already, and its end resumes only what it paused. true when paused() changed.
  bool hold(bool held);
  void notify(const std::string& notice, Clock::time_point now);
  // A frame reached the screen (the status panel's frame rate).
  void presented(Clock::time_point now);

  bool paused() const { return paused_; }
  bool overlay_shown() const { return overlay_; }
  bool help_shown() const { return help_; }
  bool looping() const { return loop_; }
  // Whether the sound reaches a device (without one the panel says so, and the volume keys too).
  void set_sound(bool sound) { settings_.sound = sound; }
  // The run the timeline of the status panel shows (none: no timeline).
  void set_timeline(const Timeline& timeline) { timeline_ = timeline; }
  int volume() const { return volume_; }
  bool muted() const { return muted_; }
  double gain() const { return muted_ ? 0.0 : volume_gain(volume_); }
  // The status panel's lines now, given where the run is (`song_step` < 0: no song plays; `place`
  // for the timeline, when the run is at one of its places).
  std::vector<std::string> status(Clock::time_point now, const std::string& stage, uint32_t frame, int song_step,
                                  const std::optional<Place>& place = std::nullopt) const;

 private:
  double measured_fps(Clock::time_point now) const;
  void change_volume(int step, Clock::time_point now);
  void set_help(bool shown);

  Settings settings_;
  Clock::time_point opened_;
  bool paused_ = false;
  bool held_ = false;  // paused by a hold, resumed by its end
  bool overlay_ = false;
  bool help_ = false;
  bool help_paused_ = false;  // the help paused the run, and its closing resumes it
  bool loop_ = false;
  std::optional<Timeline> timeline_;
  int volume_;
  bool muted_;
  std::string notice_;
  Clock::time_point notice_until_{};
  std::deque<Clock::time_point> presents_;  // the last second's frames
};

}  // namespace plat
