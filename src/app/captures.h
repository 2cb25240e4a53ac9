// captures: the run's exports: PNG frames, DRO and VGM chip captures, and the MP4 video with its progress.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../platform/audio/engine.h"
#include "../platform/capture/chipcapture.h"
#include "../platform/capture/videoexport.h"
#include "options.h"
#include "progress.h"

namespace app {

// Use, in order: open() before any work; attach() once the PC, the backend and the music are
// set up; the program; the music's release tail; close().
class Captures {
 public:
  Captures();
  ~Captures();
  Captures(const Captures&) = delete;
  Captures& operator=(const Captures&) = delete;

  // Creates the outputs (check_outputs() has checked them). false with one line in `error` (exit
  // status 2).
  bool open(const Options& o, std::string& error);
  // Connects to the PC: presented frames, chip writes, and the run's audio from `music` (the
  // music's engine, or nullptr when it has none: then one of its own renders on the ticks).
  // `headless`: the virtual clock gives each moment; otherwise set_clock() or the audio does.
  void attach(plat::AudioEngine* music, bool headless);
  // Window runs: the backend as the program is to see it; with a video, one that also records
  // the text screen whenever the window polls or idles.
  plat::Host* host(plat::Host* window);
  // Window runs: seconds on the run's timeline now, for the frames as they are presented; by
  // default the audio's position, or the time since attach() while no audio is made.
  void set_clock(std::function<double()> clock) { clock_ = std::move(clock); }
  // On the main flow between presented frames: records the text screen.
  void poll();
  // After the program and the release tail: completes every file and returns `status`, or 1 if
  // a file failed. After a stop (SIGINT, SIGTERM, the window closed) the run is cut short: the
  // temporary files are removed and nothing appears under the requested names.
  int close(int status, bool complete);

  bool video() const { return video_ != nullptr; }

 private:
  struct Link;
  class Relay;
  void on_frame(const plat::Pc& m);
  void on_write(const plat::OplWrite& w);
  void on_audio(const int16_t* samples, std::size_t count);
  void record_text(double seconds);
  double now() const;
  void write_png(const plat::Pc& m);
  void report(const std::string& line);

  Options options_;
  int fps_ = 35;
  bool headless_ = true;
  int status_ = 0;

  std::string png_error_;
  std::vector<std::unique_ptr<plat::ChipCapture>> chips_;
  std::vector<std::string> chip_paths_;
  int64_t chip_start_tick_ = -1;
  double chip_last_ = 0.0;

  std::unique_ptr<plat::VideoExport> video_;
  std::unique_ptr<ProgressBar> progress_;
  std::unique_ptr<plat::AudioEngine> own_engine_;
  plat::AudioEngine* engine_ = nullptr;
  std::function<double()> clock_;
  std::chrono::steady_clock::time_point attached_at_{};
  std::unique_ptr<Relay> relay_;
  int64_t presented_ = 0;
  bool text_recorded_ = false;  // the text mode's screen since the last graphics frame
  double text_since_ = 0.0;
  plat::TextScreen last_text_;

  std::shared_ptr<Link> link_;
  bool attached_ = false;
};

}  // namespace app
