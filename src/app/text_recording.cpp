// text_recording: text screens that changed, with the moment their text mode began.
#include "text_recording.h"

namespace app {

std::optional<plat::ScreenImage> TextRecording::next(const plat::Video& video, const plat::TextScreen& text,
                                                     double seconds) {
  if (video.mode() == plat::kModeGraphics) return std::nullopt;
  if (recorded_ && last_ == text) return std::nullopt;
  if (!recorded_) since_ = seconds;  // the text mode has just been set
  last_ = text;
  recorded_ = true;
  return plat::ScreenImage::text_of(text, seconds, since_);
}

}  // namespace app
