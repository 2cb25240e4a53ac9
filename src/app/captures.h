// captures: the run's exports together: PNG frames, DRO and VGM chip captures, the MP4 video.
#pragma once

#include <memory>
#include <string>

#include "../platform/audio/engine.h"
#include "../platform/common/pc.h"
#include "chip_captures.h"
#include "clip.h"
#include "gif_capture.h"
#include "png_frames.h"
#include "relay_host.h"
#include "setup/options.h"
#include "video_capture.h"

namespace app {

// Use, in order: open() before any work; attach() once the PC, the backend and the music are
// set up; the program; the music's release tail; close().
class Captures {
 public:
  // The captures hold `clip`'s span of the run.
  Captures(plat::Pc& pc, const Clip& clip) : pc_(pc), clip_(clip), chips_(clip) {}
  Captures(const Captures&) = delete;
  Captures& operator=(const Captures&) = delete;

  // Creates the outputs (check_outputs() has checked them). false with one line in `error` (exit
  // status 2).
  bool open(const Options& o, std::string& error);
  // Connects to the PC: presented frames, chip writes, and the run's audio from `music` (the
  // music's engine, or nullptr when it has none). `headless`: the virtual clock gives each moment.
  void attach(plat::AudioEngine* music, bool headless);
  // Window runs: the backend as the program is to see it (with a video, one that also records
  // the text screen whenever the window polls or idles).
  plat::Host* host(plat::Host* window);
  // After the program and the release tail: completes every file and returns `status`, or 1 if
  // a file failed. After a stop (SIGINT, SIGTERM, the window closed) the run is cut short: the
  // temporary files are removed and nothing appears under the requested names.
  int close(int status, bool complete);

 private:
  plat::Pc& pc_;
  const Clip& clip_;
  std::unique_ptr<PngFrames> png_;
  ChipCaptures chips_;
  std::unique_ptr<VideoCapture> video_;
  std::unique_ptr<GifCapture> gif_;
  std::unique_ptr<RelayHost> relay_;  // a window run's, polling the GIF's text screens
};

}  // namespace app
