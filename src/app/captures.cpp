// captures: opens, connects and completes each of the run's exports.
#include "captures.h"

#include "output_checks.h"

namespace app {

bool Captures::open(const Options& o, std::string& error) {
  if (!chips_.open(o, error)) return false;
  if (!o.video.empty()) {
    video_ = std::make_unique<VideoCapture>();
    if (!video_->open(o, error)) {
      video_.reset();
      return false;
    }
  }
  if (!o.png_dir.empty()) {
    if (!make_png_folder(o.png_dir, error)) return false;
    png_ = std::make_unique<PngFrames>(o.png_dir, o.png_scale);
  }
  return true;
}

void Captures::attach(plat::AudioEngine* music, bool headless) {
  if (png_ != nullptr) png_->attach(pc_.hooks);
  chips_.attach(pc_.machine.opl);
  if (video_ != nullptr) video_->attach(pc_.machine, pc_.run, pc_.hooks, music, headless);
}

plat::Host* Captures::host(plat::Host* window) { return video_ != nullptr ? video_->host(window) : window; }

int Captures::close(int status, bool complete) {
  bool ok = true;
  if (png_ != nullptr) {
    png_->detach();
    ok = png_->ok();
  }
  if (video_ != nullptr && !video_->close(complete)) ok = false;
  if (!chips_.close(complete)) ok = false;
  if (!complete) return status;
  return status != 0 ? status : (ok ? 0 : 1);
}

}  // namespace app
