// captures: opens, connects and completes each of the run's exports.
#include "captures.h"

#include "output_checks.h"

namespace app {

// Takes the run's exporters from creation to completion. open() builds the video, GIF and PNG
// exporters only when asked for; a null pointer afterwards means not wanted, which attach(),
// host() and close() test, while the chip captures object exists throughout. The first failure
// ends open() and leaves the exporters made before it in place.
bool Captures::open(const Options& o, std::string& error) {
  if (crt_captures(o) && !o.png_dir.empty() && o.png_scale != 1) {
    error = "--png-scale is not for --crt on: the frames with the look are 1600x1200";
    return false;
  }
  if (!chips_.open(o, error)) return false;
  if (!o.video.empty()) {
    video_ = std::make_unique<VideoCapture>(clip_);
    if (!video_->open(o, error)) {
      // Dropped so that a later close() does not try to complete a video that never opened.
      video_.reset();
      return false;
    }
  }
  if (!o.gif.empty()) {
    gif_ = std::make_unique<GifCapture>(clip_);
    if (!gif_->open(o, error)) {
      gif_.reset();
      return false;
    }
  }
  if (!o.png_dir.empty()) {
    if (!make_png_folder(o.png_dir, error)) return false;
    png_ = std::make_unique<PngFrames>(o.png_dir, o.png_scale, clip_);
    if (crt_captures(o)) png_->set_look(capture_mask(o));
  }
  return true;
}

void Captures::attach(plat::AudioEngine* music, bool headless) {
  if (png_ != nullptr) png_->attach(pc_.hooks);
  chips_.attach(pc_.machine.opl);
  if (video_ != nullptr) video_->attach(pc_.machine, pc_.run, pc_.hooks, music, headless);
  if (gif_ != nullptr) gif_->attach(pc_.machine, pc_.hooks, headless);
}

plat::Host* Captures::host(plat::Host* window) {
  plat::Host* host = video_ != nullptr ? video_->host(window) : window;
  // The relay is built on a reference, so a null host is handed back as it is.
  if (gif_ == nullptr || host == nullptr) return host;
  relay_ = std::make_unique<RelayHost>(
      *host, [this] { gif_->poll(static_cast<double>(pc_.machine.timer.ticks()) * plat::kTickSeconds); });
  return relay_.get();
}

// Once: a second call (the end of a run whose captures a window's move ended) finds nothing open.
int Captures::close(int status, bool complete) {
  bool ok = true;
  if (png_ != nullptr) {
    png_->detach();
    ok = png_->ok();
    png_.reset();
  }
  // Closing goes on after another exporter has failed; ok only collects the result.
  if (video_ != nullptr && !video_->close(complete)) ok = false;
  video_.reset();
  if (gif_ != nullptr && !gif_->close(complete)) ok = false;
  gif_.reset();  // an unfinished file goes
  if (!chips_.close(complete)) ok = false;
  if (!complete) return status;
  // The program's own failure wins over a failed file: status 3 stays 3, while 0 becomes 1.
  return status != 0 ? status : (ok ? 0 : 1);
}

}  // namespace app
