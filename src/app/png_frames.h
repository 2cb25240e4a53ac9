// png_frames: --png-dir: every presented frame as an indexed PNG named by its scene and frame.
#pragma once

#include <memory>
#include <string>

#include "../platform/common/hooks.h"
#include "../platform/crt/crt_image.h"
#include "clip.h"
#include "listener_link.h"

namespace app {

// Files "<stage>-<frame>.png" ("frame-..." before the first stage) in the folder, each pixel
// repeated `scale` times; or, with the CRT look, 1600 by 1200 RGB pictures with it. After the first
// failure nothing more is written.
class PngFrames {
 public:
  // The frames of `clip`'s span, each under the name it has in the whole run.
  PngFrames(std::string dir, int scale, const Clip& clip) : dir_(std::move(dir)), scale_(scale), clip_(clip) {}
  // With the look drawn in its `mask` instead.
  void set_look(plat::crt::Mask mask) {
    look_ = true;
    mask_ = mask;
  }
  ~PngFrames() { detach(); }
  PngFrames(const PngFrames&) = delete;
  PngFrames& operator=(const PngFrames&) = delete;

  // From now on every presented frame is written (on the main flow, as the frames come).
  void attach(plat::Hooks& hooks);
  void detach();
  // false once a frame could not be written (its one line went to stderr).
  bool ok() const { return error_.empty(); }

 private:
  void write(const plat::Video& video, const plat::RunState& run);

  std::string dir_;
  int scale_;
  const Clip& clip_;
  bool look_ = false;
  plat::crt::Mask mask_ = plat::crt::Mask::grille;
  plat::crt::CrtImage crt_;
  std::string error_;
  std::shared_ptr<ListenerLink<PngFrames>> link_;
};

}  // namespace app
