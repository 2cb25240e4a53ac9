// video_capture: --video: the run's screens and audio on one timeline into an MP4 file, with its progress.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "../platform/audio/engine.h"
#include "../platform/capture/videoexport.h"
#include "../platform/common/hooks.h"
#include "../platform/common/screen_shape.h"
#include "clip.h"
#include "listener_link.h"
#include "progress.h"
#include "relay_host.h"
#include "setup/options.h"
#include "text_recording.h"

namespace app {

// Use, in order: open() before any work; attach(); host() for a window run; the program and the
// release tail; close(). Every call but the audio comes from the main flow.
class VideoCapture {
 public:
  // The video holds `clip`'s span of the run, its timeline starting where the span does.
  explicit VideoCapture(const Clip& clip) : clip_(clip) {}
  ~VideoCapture();
  VideoCapture(const VideoCapture&) = delete;
  VideoCapture& operator=(const VideoCapture&) = delete;

  // Creates the file (under its temporary name) and starts the encoder; false with one line in `error`.
  bool open(const Options& o, std::string& error);
  // Connects to the run: presented frames through `hooks`, the audio from `music` (the music's
  // engine, or nullptr when it has none: then one of its own renders on the ticks). `headless`:
  // the virtual clock gives each moment; otherwise the audio's position does.
  void attach(plat::Machine& machine, const plat::RunState& run, plat::Hooks& hooks, plat::AudioEngine* music,
              bool headless);
  // Window runs: the backend as the program is to see it, recording the text screen whenever the
  // window polls or idles.
  plat::Host* host(plat::Host* window);
  // The text screen, if it changed, and the progress estimate (main flow).
  void poll();
  // After the program and the release tail: `complete`, the file is finished (false after one line
  // on stderr when it fails); otherwise it is removed.
  bool close(bool complete);

 private:
  void on_frame(const plat::Video& video);
  void on_audio(const int16_t* samples, std::size_t count);
  double now() const;
  void update_total(double seconds);

  const Clip& clip_;
  uint64_t audio_at_ = 0;  // sample frames of the run's audio seen so far
  Options options_;
  int fps_ = plat::kStandardFps;
  bool headless_ = true;
  std::unique_ptr<plat::VideoExport> export_;
  std::unique_ptr<ProgressBar> progress_;
  plat::Machine* machine_ = nullptr;
  const plat::RunState* run_ = nullptr;
  std::unique_ptr<plat::AudioEngine> own_engine_;
  plat::AudioEngine* engine_ = nullptr;
  std::chrono::steady_clock::time_point attached_at_{};
  std::unique_ptr<RelayHost> relay_;
  int64_t presented_ = 0;
  TextRecording text_;
  // The frames come on the main flow, the audio on the rendering thread: a link each, so a frame
  // waiting for the encoder never holds up the audio.
  std::shared_ptr<ListenerLink<VideoCapture>> frames_link_;
  std::shared_ptr<ListenerLink<VideoCapture>> audio_link_;
};

}  // namespace app
