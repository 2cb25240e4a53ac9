// captures: opens the capture outputs, feeds them the run's frames, chip writes and audio, and completes them.
#include "captures.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "../platform/common/png.h"
#include "../platform/common/rgb.h"
#include "../platform/common/stop.h"

namespace app {

namespace {

constexpr double kTickSeconds = static_cast<double>(plat::kPitDivisor) / plat::kPitHz;
constexpr uint8_t kTestRegister = 0x01;
constexpr uint8_t kWaveformSelect = 0x20;
constexpr const char* kFallbackVideo = "flamecube.mp4";

void say(const std::string& line) { std::fprintf(stderr, "flamecube: %s\n", line.c_str()); }

bool has_extension(const std::string& path, const std::string& ext) {
  if (path.size() <= ext.size()) return false;
  for (std::size_t i = 0; i < ext.size(); ++i) {
    const char c = path[path.size() - ext.size() + i];
    if (std::tolower(static_cast<unsigned char>(c)) != ext[i]) return false;
  }
  return true;
}

// An option's file must carry the format's extension.
bool check_extension(const std::string& option, const std::string& path, const std::string& ext, std::string& error) {
  if (path.empty() || has_extension(path, ext)) return true;
  error = "unknown extension for " + option + ": " + path + " (expected " + ext + ")";
  return false;
}

bool check_video_extension(const std::string& path, std::string& error) {
  if (path.empty() || has_extension(path, ".mp4") || has_extension(path, ".mkv")) return true;
  error = "unknown extension for --video: " + path + " (expected .mp4 or .mkv)";
  return false;
}

bool check_folder(const std::string& dir, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    const int err = std::filesystem::exists(dir, ec) ? ENOTDIR : ENOENT;
    error = "cannot write PNG frames into " + dir + ": " + std::strerror(err);
    return false;
  }
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    error = "cannot write PNG frames into " + dir + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// The archival form keeps the screens at the size that holds both modes exactly: the text mode's
// 640 by 400, graphics pixels doubled; both modes fill a 4:3 display, so the pixels are 5 wide to 6 tall.
plat::VideoExport::Settings video_settings(const Options& o) {
  using Format = plat::Mp4Writer::Format;
  plat::VideoExport::Settings s;
  if (has_extension(o.video, ".mkv")) {
    s.format = Format::ffv1;
    s.width = plat::kTextPixelWidth;
    s.height = plat::kTextPixelHeight;
    s.aspect_num = 5;
    s.aspect_den = 6;
  } else {
    s.format = o.video_chroma == "444" ? Format::h264_444 : Format::h264_420;
    s.width = o.video_width;
    s.height = o.video_height;
  }
  return s;
}

}  // namespace

bool fall_back_to_video(Options& o) {
  o.headless = true;
  const bool outputs = !o.video.empty() || !o.png_dir.empty() || !o.dro.empty() || !o.vgm.empty() || !o.wav.empty() ||
                       !o.opl_log.empty() || !o.frame_log.empty() || o.timedemo;
  if (outputs) return false;
  o.video = kFallbackVideo;
  say(std::string("rendering the run to ") + kFallbackVideo + " instead");
  return true;
}

// What the bus listener and the audio sink hold: these captures while they are attached.
struct Captures::Link {
  std::mutex lock;
  Captures* self = nullptr;
};

// The window's backend, passing every call on, with the text screen recorded after each poll.
class Captures::Relay final : public plat::Host {
 public:
  Relay(plat::Host* window, Captures* owner) : window_(window), owner_(owner) {}
  void frame_shown() override { window_->frame_shown(); }
  void idle() override {
    window_->idle();
    owner_->poll();
  }
  void mode_set(uint8_t mode) override {
    window_->mode_set(mode);
    owner_->poll();
  }
  uint32_t calendar_time() override { return window_->calendar_time(); }

 private:
  plat::Host* window_;
  Captures* owner_;
};

plat::Host* Captures::host(plat::Host* window) {
  if (video_ == nullptr || window == nullptr) return window;
  relay_ = std::make_unique<Relay>(window, this);
  return relay_.get();
}

Captures::Captures() = default;

Captures::~Captures() {
  if (link_ != nullptr) {
    std::lock_guard<std::mutex> hold(link_->lock);
    link_->self = nullptr;
  }
}

bool Captures::open(const Options& o, std::string& error) {
  options_ = o;
  fps_ = o.fps > 0 ? o.fps : 35;
  if (!check_extension("--dro", o.dro, ".dro", error) || !check_extension("--vgm", o.vgm, ".vgm", error) ||
      !check_video_extension(o.video, error))
    return false;
  if (has_extension(o.video, ".mkv") && (o.video_size_given || o.video_chroma != "420")) {
    error = "--video-size and --video-chroma are for MP4 video; " + o.video + " is always 640x400 RGB";
    return false;
  }
  if (!o.png_dir.empty() && !check_folder(o.png_dir, error)) return false;
  // The captures begin with the platform's own chip set-up, so they sound like the run.
  const auto add_chip = [&](const std::string& path, auto opener) {
    if (path.empty()) return true;
    std::unique_ptr<plat::ChipCapture> capture = opener(path, error);
    if (capture == nullptr) return false;
    if (o.waveforms) capture->write(0.0, kTestRegister, kWaveformSelect);
    chips_.push_back(std::move(capture));
    chip_paths_.push_back(path);
    return true;
  };
  if (!add_chip(o.dro, plat::open_dro) || !add_chip(o.vgm, plat::open_vgm)) return false;
  if (!o.video.empty()) {
    plat::VideoExport::Settings settings = video_settings(o);
    settings.fps = fps_;
    settings.sample_rate = plat::AudioEngine::kRate;
    settings.channels = plat::AudioEngine::kChannels;
    video_ = std::make_unique<plat::VideoExport>();
    if (!video_->open(o.video, settings, error)) {
      video_.reset();
      return false;
    }
    progress_ = std::make_unique<ProgressBar>(o.video, fps_, ::isatty(STDERR_FILENO) != 0);
    video_->set_progress([bar = progress_.get()](int64_t frames, double seconds) { bar->update(frames, seconds); });
  }
  return true;
}

void Captures::attach(plat::AudioEngine* music, bool headless) {
  plat::Pc& m = plat::pc();
  headless_ = headless;
  attached_at_ = std::chrono::steady_clock::now();
  link_ = std::make_shared<Link>();
  link_->self = this;
  attached_ = true;
  if (!options_.png_dir.empty() || video_ != nullptr) {
    // Frames come from the main flow, as do attach() and close(): no lock, which would hold up
    // the audio thread while the encoder catches up.
    m.on_frame = [link = link_, previous = m.on_frame](const plat::Pc& pc) {
      if (previous) previous(pc);
      if (link->self != nullptr) link->self->on_frame(pc);
    };
  }
  if (!chips_.empty()) {
    m.opl.add_listener([link = link_](const plat::OplWrite& w) {
      std::lock_guard<std::mutex> hold(link->lock);
      if (link->self != nullptr) link->self->on_write(w);
    });
  }
  if (video_ == nullptr) return;
  engine_ = music;
  if (engine_ == nullptr) {
    // No audio in this run otherwise: the video's own chip, rendered on the ticks as the music's would be.
    plat::OplCore core = plat::OplCore::nuked;
    plat::opl_core_from_name(options_.opl_core, core);
    own_engine_ = std::make_unique<plat::AudioEngine>(core, options_.waveforms, m.timer);
    own_engine_->listen(m.opl);
    engine_ = own_engine_.get();
  }
  engine_->add_sink([link = link_](const int16_t* samples, std::size_t count) {
    std::lock_guard<std::mutex> hold(link->lock);
    if (link->self != nullptr) link->self->on_audio(samples, count);
  });
  if (own_engine_ != nullptr) own_engine_->drive_from_timer();
  progress_->set_total(static_cast<int64_t>(std::ceil(estimate_run_seconds(m, options_, fps_, 0.0) * fps_)));
}

double Captures::now() const {
  const plat::Pc& m = plat::pc();
  const double ticked = static_cast<double>(m.timer.ticks()) * kTickSeconds;
  if (headless_) return std::max(static_cast<double>(presented_) / fps_, ticked);
  if (clock_) return clock_();
  if (engine_ != nullptr && engine_->position() > 0) return static_cast<double>(engine_->position()) / engine_->rate();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - attached_at_).count();
}

void Captures::on_frame(const plat::Pc& m) {
  if (!options_.png_dir.empty() && png_error_.empty()) write_png(m);
  if (video_ != nullptr) {
    const double seconds = headless_ ? static_cast<double>(presented_) / fps_ : now();
    video_->screen(plat::ScreenImage::graphics_of(m.video, seconds));
    text_recorded_ = false;
    progress_->set_total(static_cast<int64_t>(std::ceil(estimate_run_seconds(m, options_, fps_, seconds) * fps_)));
  }
  ++presented_;
}

void Captures::write_png(const plat::Pc& m) {
  char name[64];
  std::snprintf(name, sizeof name, "%s-%04u.png", m.stage.empty() ? "frame" : m.stage.c_str(), m.frame);
  std::string error;
  if (!plat::write_indexed_png((std::filesystem::path(options_.png_dir) / name).string(), m.video, options_.png_scale,
                               error)) {
    png_error_ = error;
    report(error);
  }
}

void Captures::on_write(const plat::OplWrite& w) {
  if (chip_start_tick_ < 0) chip_start_tick_ = static_cast<int64_t>(w.tick);
  const double seconds = static_cast<double>(w.tick - static_cast<uint64_t>(chip_start_tick_)) * kTickSeconds;
  for (auto& chip : chips_) chip->write(seconds, w.reg, w.val);
  chip_last_ = seconds;
}

// The text mode shows what the console holds; a new image only when it looks different.
void Captures::record_text(double seconds) {
  const plat::Pc& m = plat::pc();
  if (m.video.mode() == 0x13) return;
  if (text_recorded_ && plat::same_text(last_text_, m.text)) return;
  if (!text_recorded_) text_since_ = seconds;  // the text mode has just been set
  video_->screen(plat::ScreenImage::text_of(m.text, seconds, text_since_));
  last_text_ = m.text;
  text_recorded_ = true;
}

void Captures::on_audio(const int16_t* samples, std::size_t count) {
  // Headless, the ticks run on the main flow, so the screen can be read here.
  if (headless_) poll();
  video_->audio(samples, count);
}

void Captures::poll() {
  if (video_ == nullptr) return;
  const double seconds = now();
  record_text(seconds);
  progress_->set_total(
      static_cast<int64_t>(std::ceil(estimate_run_seconds(plat::pc(), options_, fps_, seconds) * fps_)));
}

void Captures::report(const std::string& line) {
  say(line);
  status_ = 1;
}

int Captures::close(int status, bool complete) {
  if (own_engine_ != nullptr && complete) own_engine_->finish();  // the release tail, into the video
  if (video_ != nullptr && attached_) poll();
  // The audio ends the video; only a run that made none ends where the clock stands.
  const bool audio_made = engine_ != nullptr && engine_->captured() > 0;
  const double end = attached_ && !audio_made ? now() : 0.0;
  if (link_ != nullptr) {
    std::lock_guard<std::mutex> hold(link_->lock);
    link_->self = nullptr;
  }
  attached_ = false;
  engine_ = nullptr;
  own_engine_.reset();
  if (!complete) {
    video_.reset();  // the temporary files go, and nothing takes the requested names
    chips_.clear();
    return status;
  }
  if (video_ != nullptr) {
    std::string error;
    if (video_->finish(end, error)) {
      std::error_code ec;
      const uintmax_t bytes = std::filesystem::file_size(options_.video, ec);
      progress_->done(video_->frames(), video_->seconds(), video_->settings().width, video_->settings().height,
                      ec ? 0 : bytes);
    } else {
      report(error);
    }
    video_.reset();
  }
  // The chip's release tail: as long after the last write (the release) as the audio's.
  const double chips_end = chip_last_ + plat::AudioEngine::kTailSeconds;
  for (std::size_t i = 0; i < chips_.size(); ++i) {
    if (!chips_[i]->finish(chips_end)) report("cannot write " + chip_paths_[i] + ": " + std::strerror(errno));
  }
  chips_.clear();
  return status != 0 ? status : status_;
}

}  // namespace app
