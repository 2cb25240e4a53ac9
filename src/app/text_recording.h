// text_recording: the text mode's screens for the video: a new image only when the console looks different.
#pragma once

#include <optional>

#include "../platform/capture/screenimage.h"
#include "../platform/machine/textscreen.h"
#include "../platform/machine/video.h"

namespace app {

// Used on the main flow only.
class TextRecording {
 public:
  // What the display shows at `seconds`, when it is a text screen not given before: nothing in the
  // graphics mode or while the console looks as it did. The cursor blinks from the mode's first image.
  std::optional<plat::ScreenImage> next(const plat::Video& video, const plat::TextScreen& text, double seconds);
  // A graphics frame was shown: the next text screen begins a new text mode.
  void graphics_shown() { recorded_ = false; }

 private:
  bool recorded_ = false;  // a text screen of this text mode has been given
  double since_ = 0.0;     // when this text mode's first image was given
  plat::TextScreen last_;
};

}  // namespace app
