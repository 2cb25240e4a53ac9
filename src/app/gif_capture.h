// gif_capture: --gif: the run's span as an animated GIF at 640 by 400, every frame exact, looping.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../platform/capture/gifwriter.h"
#include "../platform/capture/screenimage.h"
#include "../platform/common/hooks.h"
#include "../platform/machine/machine.h"
#include "clip.h"
#include "listener_link.h"
#include "setup/options.h"
#include "text_recording.h"

namespace app {

// The video's timeline at 640 by 400 in palette pictures: frame n of the clip shows, from n / fps
// seconds, the latest screen given for a moment no later than that: a graphics frame with each
// pixel doubled, or the text screen (with its cursor as it blinks then). Frames that look the same
// as the one before are one picture, shown for as long as they last; each picture's delay is the
// hundredths between its frames' moments rounded, so the frame rate holds on average.
// Used on the main flow only.
class GifCapture {
 public:
  explicit GifCapture(const Clip& clip) : clip_(clip) {}
  ~GifCapture();
  GifCapture(const GifCapture&) = delete;
  GifCapture& operator=(const GifCapture&) = delete;

  bool open(const Options& o, std::string& error);
  // Presented frames through `hooks`; `headless`: the virtual clock gives each moment, otherwise
  // `now` does (the window's audio position).
  void attach(plat::Machine& machine, plat::Hooks& hooks, bool headless);
  // The text screen, if it changed, at the moment `seconds` of the run (the window calls it as it
  // idles; headless runs poll at each of the final wait's places).
  void poll(double seconds);
  // After the program: `complete`, the file is finished where the run ended (or the span did; false
  // after one line on stderr when it fails); otherwise it is removed.
  bool close(bool complete);

 private:
  struct Picture {
    std::vector<uint8_t> indices;
    plat::GifWriter::Palette palette{};
    bool operator==(const Picture&) const = default;
  };
  void screen(plat::ScreenImage image);
  // The frames before `frame` are settled: each drawn, and joined to the last picture or written.
  void settle(int64_t frame);
  Picture draw(int64_t frame) const;
  int64_t frame_at(double clip_seconds) const;
  int64_t hundredths(int64_t frame) const;
  void emit(int64_t until);

  const Clip& clip_;
  int fps_ = 35;
  bool headless_ = true;
  std::string path_;
  plat::GifWriter writer_;
  bool failed_ = false;
  plat::Machine* machine_ = nullptr;
  int64_t presented_ = 0;
  double reached_ = 0.0;  // the latest moment of the run seen
  TextRecording text_;
  std::optional<plat::ScreenImage> current_;  // the screen shown from frame `next_`
  int64_t next_ = 0;                          // the first frame not yet settled
  std::optional<Picture> pending_;            // the picture being shown, not yet written
  int64_t pending_from_ = 0;                  // its first frame
  int64_t written_ = 0;                       // pictures written
  std::shared_ptr<ListenerLink<GifCapture>> link_;
};

}  // namespace app
