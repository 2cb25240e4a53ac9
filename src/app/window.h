// window: the player's window around a run: the SDL backend and the audio device, when built with them.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "../platform/audio/sound_source.h"
#include "../platform/common/pc.h"
#include "../platform/common/timeline.h"
#include "music_outputs.h"
#include "setup/options.h"

namespace app {

// The window of one run. Use, in order: open(); start_music() after the music is opened; the
// program with host() as the backend; close() before the music's files are completed.
// Its remembered settings (see settings.h) are read by open() and written by close() when the
// window's size or place, fullscreen, volume or mute changed during the run, or --scaling differs.
class Window {
 public:
  // Called on the main flow with the moment each frame reached the screen.
  using PresentObserver = std::function<void(std::chrono::steady_clock::time_point)>;

  // The window showing `pc`'s machine, unless the options ask for none (--headless, --timedemo);
  // nullptr then, and when there is no display (after one line on stderr: the run goes on headless).
  // Options given on the command line win over the remembered settings.
  static std::unique_ptr<Window> open(const Options& o, plat::Pc& pc, PresentObserver on_present = {});
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  plat::Host* host();
  // The music through the default audio device, or, without one, from a timer thread (silent).
  void start_music(MusicOutputs& music);
  // Stops the audio callback and closes the window, after remembering its settings.
  void close();

  // Its part in the moves through the run (viewer.h): whether the music reaches a device; the
  // device taking nothing more from its source, then playing another; the timeline the keys move
  // in; the place moved to about to be shown; L's loop.
  bool sound() const;
  void hold_sound();
  void play_sound(plat::SoundSource& source);
  void set_timeline(const plat::Timeline& timeline);
  void arrived();
  bool looping() const;

 private:
  struct Impl;
  explicit Window(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace app
