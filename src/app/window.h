// window: the player's window around a run: the backend, the audio device, the end of a stopped run.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "../platform/common/pc.h"
#include "music_outputs.h"
#include "options.h"

namespace app {

// The window of one run. Use, in order: open(); start_music() after the music is opened; the
// program with host() as the backend; close() before the music's files are completed.
// Its remembered settings (see settings.h) are read by open() and written by close() when the
// window's size or place, fullscreen, volume or mute changed during the run, or --scaling differs.
class Window {
 public:
  // The window unless the options ask for none (--headless, --timedemo); nullptr then, and when
  // there is no display (after one line on stderr: the run goes on headless). Options given on
  // the command line win over the remembered settings.
  static std::unique_ptr<Window> open(const Options& o);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  plat::Host* host();
  // The music through the default audio device, or, without one, from a timer thread (silent).
  void start_music(MusicOutputs& music);
  // Stops the audio callback and closes the window.
  void close();

 private:
  struct Impl;
  explicit Window(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Called with the moment each frame reaches the window (pacing measurements); empty by default.
extern std::function<void(std::chrono::steady_clock::time_point)> present_observer;

// After a stop (window closed, SIGINT, SIGTERM) cut the program short: the timer handler is
// removed and the voices released if the song plays, and the buffers go, as at a normal end.
void end_stopped_run();

}  // namespace app
