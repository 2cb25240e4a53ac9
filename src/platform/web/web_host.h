// web_host: the browser backend: frames paced by the player's pacer and handed to the page (flat, or
// with the CRT look at the page's own pixels), keys, and the player's controls, which the page shows.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../common/damage.h"
#include "../common/host.h"
#include "../common/run_state.h"
#include "../common/timeline.h"
#include "../crt/crt_image.h"
#include "../crt/look.h"
#include "../machine/machine.h"
#include "../platform.h"
#include "../player/controls.h"
#include "../player/pacer.h"
#include "../player/text_watch.h"

namespace plat {

// The page does the waiting. While it waits for a frame's deadline (or between two polls of the
// final wait, or while paused) the run is suspended and the browser's event loop goes on: keys
// reach the data port, the audio worklet is fed and its ticks run, the canvas is painted.
class WebHost : public Host {
 public:
  using Clock = std::chrono::steady_clock;
  // How the page answers a key: it went to the data port, or the player took it (fullscreen and
  // restart are then for the page to carry out).
  enum class KeyAnswer { port, player, fullscreen, restart };

  // What draw() made: RGBA rows, and how tall the page shows them, in the screen's pixels: the
  // look's at whole rows a line, centred in the picture's box (its own height, or a whole number of
  // rows a line more past kMostRows); 0 for the flat screen, which the page scales up itself.
  struct Picture {
    const uint8_t* rgba = nullptr;
    int width = 0;
    int height = 0;
    int shown_height = 0;
  };
  // The most rows a line the page draws the look at: past them the page scales its picture up
  // smoothly to the box's whole rows a line (every line alike: no beat), sparing the processor.
  static constexpr int kMostRows = 3;

  // Shows `machine`'s screen at `fps` with the look in `crt` mode and `mask`, sends it the keys;
  // the status panel reads `run`.
  WebHost(Machine& machine, const RunState& run, int fps, crt::Mode crt, crt::Mask mask);

  void frame_shown() override;
  void idle() override;
  void mode_set(uint8_t mode) override;
  bool frame_seen() override { return drawn_for(run_, target_); }

  // A key event from the page: the player's keys by their symbol (`press`), every other key to the
  // data port by its position (`code`, KeyboardEvent.code). Fullscreen is for the page to do, inside
  // the key's event.
  KeyAnswer key(const KeyPress& press, const std::string& code, bool down, bool repeat);
  // The page is hidden or shown again: a hidden page holds the run paused.
  void set_hidden(bool hidden);
  bool paused() const { return controls_.paused(); }
  // Whether Tab's details are shown (the page adds the run's seed and its link to them).
  bool details_shown() const { return controls_.overlay_shown(); }
  // R or a move was pressed: from now on the run goes by unseen to its end, Escape held down, so
  // that the page can start it again (the demo's loops cannot be left any other way).
  bool restarting() const { return restarting_; }
  // The place a move asked for, which the run started again goes to (the same run: its seed kept).
  const std::optional<Place>& move_asked() const { return asked_; }
  // The run R or a move ended starts again on a machine reset meanwhile: from the start, or played
  // unshown on the headless clock up to the place the move asked for, which is then shown.
  void restarted();
  // The run's places (the moves and the panel's timeline go by them).
  void set_timeline(const Timeline& timeline);
  // A move to the place shown at `seconds` of the run (the seek bar); false when there is no run to move in.
  bool seek_to(double seconds);
  bool looping() const { return controls_.looping(); }
  // The run has ended and L loops it: the same run again from `first`; false when it does not loop.
  bool loop(const Place& first);
  // Where the run is now, when at one of its places.
  std::optional<Place> place() const;
  // Called when a place moved to is reached, before it is shown.
  std::function<void(const Place&)> arrived;
  // The picture's box on the page, in the screen's pixels: where the look is drawn, and how many
  // rows each line gets. The next frame follows it; while paused, the screen is drawn again for it.
  void set_view(Size view);
  crt::Mode crt() const { return crt_; }
  // Whether the look is drawn at the page's size now.
  bool crt_shown() const { return crt::shown(crt_, crt::rows_per_line(view_)); }
  // The status panel's lines and the help screen's (none while it is closed), '\n' after each.
  std::string status_text() const;
  std::string help_text() const;

  // What the screen shows now: flat, 320 by 200 in graphics mode and 640 by 400 in text mode; with
  // the look, the picture at the box's whole rows a line.
  Picture draw();
  // The song step for the status panel, -1 while no song plays; set by the entry.
  std::function<int()> song_step;

 private:
  void apply(const Controls::Changes& changes);
  // A move to `to` ("a seek", ...): the run ends unshown and starts again there.
  void ask(const Place& to);
  void arrive();
  Picture draw_look(const crt::ScreenFrame& frame);
  // Draws the screen as it is now and has the page show it at once.
  void show_now();

  Machine& machine_;
  const RunState& run_;
  Pacer pacer_;
  Controls controls_;
  TextWatch watch_;
  bool restarting_ = false;
  std::optional<Timeline> timeline_;
  std::optional<Place> asked_;       // a move asked for, while the run ends
  std::optional<Place> target_;      // the place being made, unshown
  uint64_t frames_ = 0;              // frames gone by unshown on the way to it
  std::set<std::string> swallowed_;  // player keys down: their release is theirs too
  std::vector<uint8_t> indices_;     // the text screen's palette indices
  std::vector<uint8_t> rgba_;
  bool drawn_ = false;  // a frame has been drawn
  crt::Mode crt_;
  crt::Mask mask_;
  Size view_{};
  crt::CrtScaler scaler_;
  FrameMemory memory_;  // the frames drawn into look_, for what changed since
  Size look_size_{};    // the picture look_ holds, none when the last frame was flat
  std::vector<uint32_t> look_;
};

// The page's keys with their help: the demo's and the player's that the page offers.
std::vector<KeyHelp> page_key_help();

}  // namespace plat
