// png_frames: one PNG file per presented frame.
#include "png_frames.h"

#include <cstdio>
#include <filesystem>

#include "../platform/capture/png.h"
#include "../platform/io/say.h"

namespace app {

// Saves the presented frames that fall in the clip's span, either as indexed pictures straight
// from video memory or drawn with the CRT look first. The observer reaches this object through a
// shared link, which detach() lets go of and the destructor does too.
void PngFrames::attach(plat::Hooks& hooks) {
  link_ = ListenerLink<PngFrames>::to(this);
  hooks.add_frame_observer([link = link_](const plat::Machine& m, const plat::RunState& run) {
    link->call([&](PngFrames& self) { self.write(m.video, run); });
  });
}

void PngFrames::detach() {
  if (link_ != nullptr) link_->detach();
}

void PngFrames::write(const plat::Video& video, const plat::RunState& run) {
  // error_ doubles as the stop flag: once a write fills it, later frames return here and ok()
  // turns false.
  if (!error_.empty() || !clip_.recording()) return;
  char name[64];
  // Frame 7 before any stage gives "frame-0007.png"; numbers over four digits are written in full.
  std::snprintf(name, sizeof name, "%s-%04u.png", run.stage().empty() ? "frame" : run.stage().c_str(), run.frame());
  // The names are the program's: a link planted under one is never written through.
  const std::string path = (std::filesystem::path(dir_) / name).string();
  bool ok = false;
  if (look_) {
    const plat::crt::ScreenFrame frame = plat::crt::graphics_frame(video);
    const std::vector<uint8_t>& rgb = crt_.draw(frame.view(), mask_, plat::crt::kCaptureSize);
    ok = plat::write_rgb_png(path, rgb.data(), plat::crt::kCaptureSize.w, plat::crt::kCaptureSize.h, error_,
                             plat::PixelShape::square, plat::Naming::made_up);
  } else {
    ok = plat::write_indexed_png(path, video, scale_, error_, plat::Naming::made_up);
  }
  if (!ok) plat::say(error_);
}

}  // namespace app
