// video_capture: frames, text screens and audio of the run onto the video's timeline.
#include "video_capture.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>

#include "../platform/common/rgb.h"
#include "../platform/io/files.h"
#include "../platform/io/output_target.h"
#include "../platform/io/say.h"
#include "../platform/io/std_streams.h"
#include "setup/chip_audio.h"

namespace app {

namespace {

// --video names an MKV: the lossless archival form.
bool archival_video(const Options& o) {
  const std::string& v = o.video;
  if (v.size() < 4) return false;
  std::string ext = v.substr(v.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".mkv";
}

// The archival form keeps the screens at the size that holds both modes exactly: the text mode's
// 640 by 400, graphics pixels doubled; both modes fill a 4:3 display, so the pixels are 5 wide to 6 tall.
plat::VideoExport::Settings video_settings(const Options& o) {
  using Format = plat::VideoWriter::Format;
  plat::VideoExport::Settings s;
  if (archival_video(o)) {
    s.format = Format::ffv1;
    s.width = plat::kTextPixelWidth;
    s.height = plat::kTextPixelHeight;
    s.aspect_num = plat::kPixelShapeWidth;
    s.aspect_den = plat::kPixelShapeHeight;
  } else {
    s.format = o.video_chroma == "444" ? Format::h264_444 : Format::h264_420;
    s.width = o.video_width;
    s.height = o.video_height;
  }
  if (o.video_made_up) s.naming = plat::Naming::made_up;
  return s;
}

// The look's video sizes: a whole number of rows for each of the 400 lines, and 4:3 within 2 %.
bool crt_video_size(int width, int height) {
  if (height % plat::crt::kLines != 0) return false;
  const double shape = static_cast<double>(width) * 3 / (4.0 * height);
  return shape > 0.98 && shape < 1.02;
}

}  // namespace

VideoCapture::~VideoCapture() {
  if (frames_link_ != nullptr) frames_link_->detach();
  if (audio_link_ != nullptr) audio_link_->detach();
}

bool VideoCapture::open(const Options& o, std::string& error) {
  options_ = o;
  fps_ = o.fps > 0 ? o.fps : plat::kStandardFps;
  if (archival_video(o) && (o.video_size_given || o.video_chroma != "420")) {
    error =
        "--video-size and --video-chroma are for MP4 video; " + plat::output_name(o.video) + " is always 640x400 RGB";
    return false;
  }
  if (crt_captures(o) && archival_video(o)) {
    error = "--crt on is for MP4 video; " + plat::output_name(o.video) + " keeps the exact pixels";
    return false;
  }
  if (crt_captures(o) && !crt_video_size(o.video_width, o.video_height)) {
    error =
        "--crt on needs a 4:3 video size whose height is a whole multiple of 400 (1600x1200, 3200x2400, ...), "
        "so that every line gets whole rows; not " +
        std::to_string(o.video_width) + "x" + std::to_string(o.video_height);
    return false;
  }
  plat::VideoExport::Settings settings = video_settings(o);
  settings.fps = fps_;
  settings.sample_rate = plat::AudioEngine::kRate;
  settings.channels = plat::AudioEngine::kChannels;
  export_ = std::make_unique<plat::VideoExport>();
  if (!export_->open(o.video, settings, error)) {
    export_.reset();
    return false;
  }
  progress_ = std::make_unique<ProgressBar>(plat::output_name(o.video), fps_, plat::capable_terminal(STDERR_FILENO));
  export_->set_progress([bar = progress_.get()](int64_t frames, double seconds) { bar->update(frames, seconds); });
  if (crt_captures(o)) export_->set_look(capture_mask(o));
  return true;
}

void VideoCapture::attach(plat::Machine& machine, const plat::RunState& run, plat::Hooks& hooks,
                          plat::AudioEngine* music, bool headless) {
  machine_ = &machine;
  run_ = &run;
  headless_ = headless;
  attached_at_ = std::chrono::steady_clock::now();
  frames_link_ = ListenerLink<VideoCapture>::to(this);
  audio_link_ = ListenerLink<VideoCapture>::to(this);
  hooks.add_frame_observer([link = frames_link_](const plat::Machine& m, const plat::RunState&) {
    link->call([&](VideoCapture& self) { self.on_frame(m.video); });
  });
  engine_ = music;
  if (engine_ == nullptr) {
    // No audio in this run otherwise: the video's own chip, rendered on the ticks as the music's would be.
    own_engine_ = make_chip_audio(options_, machine);
    engine_ = own_engine_.get();
  }
  engine_->add_sink([link = audio_link_](const int16_t* samples, std::size_t count) {
    link->call([&](VideoCapture& self) { self.on_audio(samples, count); });
  });
  if (own_engine_ != nullptr) own_engine_->drive_from_timer();
  update_total(0.0);
}

plat::Host* VideoCapture::host(plat::Host* window) {
  if (window == nullptr) return nullptr;
  relay_ = std::make_unique<RelayHost>(*window, [this] { poll(); });
  return relay_.get();
}

double VideoCapture::now() const {
  const double ticked = static_cast<double>(machine_->timer.ticks()) * plat::kTickSeconds;
  if (headless_) return std::max(static_cast<double>(presented_) / fps_, ticked);
  if (engine_ != nullptr && engine_->position() > 0) return static_cast<double>(engine_->position()) / engine_->rate();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - attached_at_).count();
}

void VideoCapture::update_total(double seconds) {
  const double end =
      clip_.ends_early() ? clip_.end_seconds() : estimate_run_seconds(machine_->timer, *run_, options_, fps_, seconds);
  progress_->set_total(static_cast<int64_t>(std::ceil((end - clip_.start_seconds()) * fps_)));
}

void VideoCapture::on_frame(const plat::Video& video) {
  const double seconds = headless_ ? static_cast<double>(presented_) / fps_ : now();
  ++presented_;
  if (!clip_.recording()) return;
  export_->screen(plat::ScreenImage::graphics_of(video, clip_.clip_seconds(seconds)));
  text_.graphics_shown();
  update_total(seconds);
}

void VideoCapture::on_audio(const int16_t* samples, std::size_t count) {
  // Headless, the ticks run on the main flow, so the screen can be read here.
  if (headless_) poll();
  std::size_t first = 0;
  std::size_t n = 0;
  clip_.span_of(audio_at_, count, plat::AudioEngine::kRate, first, n);
  audio_at_ += count;
  if (n > 0) export_->audio(samples + first * plat::AudioEngine::kChannels, n);
}

void VideoCapture::poll() {
  const double seconds = now();
  if (!clip_.recording()) return;
  if (auto image = text_.next(machine_->video, machine_->text, clip_.clip_seconds(seconds))) export_->screen(*image);
  update_total(seconds);
}

bool VideoCapture::close(bool complete) {
  const bool attached = machine_ != nullptr;
  if (own_engine_ != nullptr && complete) own_engine_->finish();  // the release tail, into the video
  if (attached) poll();
  // The audio ends the video; only a run that made none ends where the clock stands.
  const bool audio_made = engine_ != nullptr && engine_->captured() > 0;
  const double end = attached && !audio_made ? now() : 0.0;
  if (frames_link_ != nullptr) frames_link_->detach();
  if (audio_link_ != nullptr) audio_link_->detach();
  machine_ = nullptr;
  engine_ = nullptr;
  own_engine_.reset();
  if (!complete) {
    export_.reset();  // the temporary file goes, and nothing takes the requested name
    return true;
  }
  std::string error;
  const bool ok = export_->finish(end, error);
  if (ok) {
    // A file's size is known; a stream's (standard output, a pipe, a device) is not said.
    std::optional<uintmax_t> bytes;
    plat::OutputTarget target;
    std::string unused;
    std::error_code ec;
    if (plat::resolve_output(options_.video, target, unused) && target.atomic()) {
      const uintmax_t size = std::filesystem::file_size(plat::file_path(target.path), ec);
      if (!ec) bytes = size;
    }
    progress_->done(export_->frames(), export_->seconds(), export_->settings().width, export_->settings().height,
                    bytes);
  } else {
    plat::say(error);
  }
  export_.reset();
  return ok;
}

}  // namespace app
