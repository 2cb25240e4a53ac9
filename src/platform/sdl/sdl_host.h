// sdl_host: the window backend: frames paced in real time, keys to port 60h, the player's own keys.
#pragma once

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../common/host.h"
#include "../common/run_state.h"
#include "../common/screen_shape.h"
#include "../machine/machine.h"
#include "../player/controls.h"
#include "../player/overlay.h"
#include "../player/pacer.h"
#include "../player/text_watch.h"
#include "audio.h"
#include "display.h"
#include "pixels.h"
#include "scancode.h"
#include "screenshot_saver.h"

namespace plat {

struct WindowOptions {
  DisplayOptions display;
  int fps = kStandardFps;            // 0: every frame at once
  bool hints = true;                 // "F1 help" in the first seconds
  bool loop = false;                 // --loop
  bool pause_on_focus_loss = false;  // a demo plays on by default
  int volume = 100;                  // 0 to 100
  bool muted = false;
  std::string screenshot_dir;  // where F12 saves; "" the pictures folder
  bool screenshot_raw = false;
};

// What the window ended with, to be remembered for the next run.
struct WindowState {
  WindowPlace place;
  bool fullscreen = false;
  int volume = 100;
  bool muted = false;
  crt::Mode crt = crt::Mode::automatic;
};

// Shows each frame at its deadline in the window, the text screen while the final wait idles, and
// turns key events into scan codes. The player's keys (see player_key) never reach the data port.
// Closing the window (or its destruction from outside), Q, SIGINT and SIGTERM end the run at the
// next frame or idle; R throws Restart there instead, and the keys that move in the run (given its
// timeline) throw Seek with the place to show.
// Every call comes from the main flow; the audio device's callback renders the engine, and with it
// runs the timer's ticks, on SDL's audio thread.
class SdlHost : public Host {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kIdleSleep{4};  // far below a song step's 219 ms

  // Initialises SDL's video and opens the window; nullptr with the reason in `error` without a display.
  // The window shows `machine`'s screen, sends it the keys and pauses its timer; the overlay reads `run`.
  static std::unique_ptr<SdlHost> open(const WindowOptions& options, Machine& machine, const RunState& run,
                                       std::string& error);
  ~SdlHost() override;

  void frame_shown() override;
  void idle() override;
  void mode_set(uint8_t mode) override;

  // The music through the default audio device; false with the reason when there is none (the
  // panel then says so).
  bool start_audio(SoundSource& source, std::string& error);
  bool sound() const { return audio_.is_open(); }
  // A move in the run begins: the device takes nothing more from its source.
  void hold_sound() { audio_.hold(); }
  // The device plays `source` from its next block, fading in (or from the resume, while paused).
  void play_sound(SoundSource& source);
  // The run the keys move in; without it they do nothing.
  void set_timeline(const Timeline& timeline);
  // Where the run is: the frame shown, or the final wait's tick; none before the first stage.
  std::optional<Place> place() const;
  // The place a move asked for is about to be shown: it is shown at once, its frames go on from now.
  void arrived();
  bool looping() const { return controls_.looping(); }
  // Stops the audio callback (so the engine may go), saves the screenshots still waiting, then
  // closes the window and SDL.
  void close();

  // One event as it would come from SDL's queue (tests push their own).
  void handle(const SDL_Event& event);
  // Handles every queued event.
  void pump();

  // Draws what the window shows now and reads it back (size in pixels); false if it cannot.
  bool snapshot(std::vector<uint32_t>& xrgb, Size& size);
  Display& display() { return display_; }
  WindowState state() const;

  bool paused() const { return controls_.paused(); }
  bool overlay_shown() const { return controls_.overlay_shown(); }
  bool help_shown() const { return controls_.help_shown(); }
  int volume() const { return controls_.volume(); }
  bool muted() const { return controls_.muted(); }
  // The music's clock stands still: paused, and the sound faded out. Read from any thread.
  bool music_still() const { return audio_.still(); }
  // The status panel's lines as the next draw shows them.
  std::vector<std::string> status_now(Clock::time_point now) const;
  // The song step for the overlay, -1 while no song plays; set by the player.
  std::function<int()> song_step;
  // Called with the moment each frame went to the screen (pacing measurements).
  std::function<void(Clock::time_point)> on_present;

 private:
  SdlHost(const WindowOptions& options, Machine& machine, const RunState& run);
  void key(const SDL_KeyboardEvent& event);
  void perform(PlayerKey action);
  void window_event(const SDL_WindowEvent& event);
  void apply(const Controls::Changes& changes);
  void apply_pause();
  void notify(const std::string& notice);
  void honour_requests();
  void move_to(PlayerKey key);
  void hold_while_paused();
  void sleep_until(Clock::time_point deadline);
  bool overlay_changed(Clock::time_point now) const;
  void draw(Clock::time_point now);
  void present(Clock::time_point now);
  void screenshot();
  void report_screenshots();

  Machine& machine_;
  const RunState& run_;
  WindowOptions options_;
  Display display_;
  AudioDevice audio_;
  Pacer pacer_;
  Controls controls_;
  TextWatch watch_;
  bool sdl_ = false;
  bool restart_ = false;
  std::optional<Timeline> timeline_;
  std::optional<Place> seek_;  // a move asked for, to be made at the next frame or poll
  const char* seek_move_ = "";
  bool minimised_ = false;
  std::string said_fallback_;                        // the pictures folder's fallback, said once
  std::array<bool, SDL_NUM_SCANCODES> swallowed_{};  // player keys down: their release is theirs too
  std::vector<uint8_t> text_pixels_;                 // the text screen, indices of its colours
  Palette palette_{};                                // the shown mode's colours
  OverlayImage help_image_;
  std::vector<std::string> shown_status_;
  bool shown_help_ = false;
  ScreenshotSaver saver_;  // F12's files, written beside the frames
};

}  // namespace plat
