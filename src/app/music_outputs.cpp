// music_outputs: the song options, the chip's audio and the register-write log of a run.
#include "music_outputs.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include "../demo/musik2.h"
#include "../platform/common/stop.h"
#include "../platform/io/files.h"
#include "../platform/io/output_target.h"
#include "../platform/io/say.h"
#include "output_checks.h"
#include "setup/chip_audio.h"
#include "setup/run_setup.h"

namespace app {

namespace {

// After Escape in a window the person has asked to leave: the released notes ring this long.
constexpr std::chrono::milliseconds kRingOut(250);
constexpr std::chrono::milliseconds kRingOutLimit(500);  // even if the device stalls

}  // namespace

int export_song(const Options& o) {
  // The song alone: anything else asked for would be silently left undone.
  for (const NamedOutput& out : named_outputs(o)) {
    if (std::string(out.option) == "--export-song") continue;
    plat::say(std::string("--export-song writes the song and exits; it cannot be combined with ") + out.option);
    return 2;
  }
  if (!o.png_dir.empty()) {
    plat::say("--export-song writes the song and exits; it cannot be combined with --png-dir");
    return 2;
  }
  std::string error;
  if (!check_outputs(o, error)) {
    plat::say(error);
    return 2;
  }
  plat::AtomicFile file;
  if (!file.open(o.export_song, error)) {
    if (plat::stop_requested()) return plat::stop_status();
    plat::say(error);
    return 2;
  }
  if (!file.write(demo::tune, sizeof demo::tune) || !file.commit()) {
    plat::say(plat::cannot_write(o.export_song, errno));
    return 1;
  }
  return 0;
}

MusicOutputs::~MusicOutputs() {
  clock_.reset();
  engine_.reset();
  if (log_link_ != nullptr) log_link_->detach();
}

bool MusicOutputs::open(const Options& o, bool live, std::string& error) {
  if (!o.opl_log.empty()) {
    if (!opl_log_.open(o.opl_log, error)) return false;
    opl_log_path_ = o.opl_log;
  }
  if (!o.wav.empty()) {
    if (!wav_.open(o.wav, plat::AudioEngine::kRate, plat::AudioEngine::kChannels, error)) return false;
    wav_path_ = o.wav;
    wav_open_ = true;
  }
  if (live || wav_open_) {
    engine_ = make_chip_audio(o, machine_);
    engine_->set_muted(o.mute);
    if (wav_open_) {
      engine_->set_sink([this](const int16_t* f, std::size_t n) {
        std::size_t first = 0;
        std::size_t count = 0;
        clip_.span_of(wav_at_, n, plat::AudioEngine::kRate, first, count);
        wav_at_ += n;
        if (count > 0) wav_.append(f + first * plat::AudioEngine::kChannels, count);
      });
    }
  }
  if (opl_log_.handle() != nullptr) {
    log_link_ = ListenerLink<plat::AtomicFile>::to(&opl_log_);
    log_state_ = plat::opl2::RegisterState(o.waveforms);
    machine_.opl.add_listener([this, link = log_link_](const plat::OplWrite& w) {
      link->call([&](plat::AtomicFile& file) { log_write(file, w); });
    });
  }
  return true;
}

namespace {

void log_line(plat::AtomicFile& file, const plat::OplWrite& w) {
  const std::string line = opl_log_line(w);
  file.write(line.data(), line.size());
}

}  // namespace

// A clip's log begins with the chip's whole state when the span began, then the span's writes.
void MusicOutputs::begin_log(plat::AtomicFile& file) {
  log_started_ = true;
  if (!clip_.starts_later()) return;
  for (const plat::opl2::RegisterWrite& r : log_state_.writes())
    log_line(file, {clip_.start_tick(), clip_.start_since_install(), r.reg, r.val});
}

void MusicOutputs::log_write(plat::AtomicFile& file, const plat::OplWrite& w) {
  if (clip_.recording() && !log_started_) begin_log(file);
  log_state_.write(w.reg, w.val);
  if (clip_.recording()) log_line(file, w);
}

void MusicOutputs::drive_headless() {
  if (engine_ == nullptr) return;
  engine_->drive_from_timer();
  pushing_ = true;
}

void MusicOutputs::drive_without_device(const std::string& reason) {
  plat::say("no audio device (" + reason + "); the music is silent");
  // Anything recording (a WAV, a video) still gets the real sound on the timer's timeline.
  if (engine_ != nullptr && (wav_open_ || engine_->has_sink())) {
    engine_->set_muted(true);
    engine_->drive_from_timer();
    pushing_ = true;
  }
  clock_ = std::make_unique<plat::TimerThread>(machine_.timer);
}

void MusicOutputs::finish_tail(const std::function<void()>& idle) {
  if (engine_ == nullptr) return;
  if (!pushing_) {
    if (clock_ != nullptr) return;  // no audio device and nothing recording: no tail is rendered
    // The device plays a short faded ring-out while the window keeps answering; the files get
    // the whole tail afterwards, rendered here.
    engine_->begin_tail();
    engine_->fade_device(kRingOut);
    const auto until = std::chrono::steady_clock::now() + kRingOutLimit;
    try {
      while (!engine_->device_faded() && std::chrono::steady_clock::now() < until && !plat::stop_requested()) {
        if (idle) idle();
      }
    } catch (const plat::Exit&) {
      // the window was closed during the ring-out: the files still get the whole tail
    }
    engine_->release_device();
    if (plat::stop_abandons()) return;  // a signal: the files are not completed
  }
  engine_->finish();
}

void MusicOutputs::finish_now() {
  if (engine_ == nullptr) return;
  if (!pushing_) {
    if (clock_ != nullptr) return;  // no audio device and nothing recording: no tail is rendered
    engine_->release_device();
  }
  engine_->finish();
}

int MusicOutputs::close(int status, bool complete) {
  clock_.reset();
  if (log_link_ != nullptr) log_link_->detach();  // the bus keeps the listener; it writes nothing from here on
  if (!complete) {
    engine_.reset();
    opl_log_.discard();
    wav_.discard();
    wav_open_ = false;
    return status;
  }
  if (opl_log_.handle() != nullptr && !log_started_ && (clip_.recording() || clip_.over())) begin_log(opl_log_);
  if (opl_log_.handle() != nullptr && !opl_log_.commit()) {
    plat::say(plat::cannot_write(opl_log_path_, errno));
    if (status == 0) status = 1;
  }
  // The engine goes first so nothing renders into the file while it is completed.
  engine_.reset();
  if (wav_open_) {
    wav_open_ = false;
    if (!wav_.commit()) {
      plat::say(plat::cannot_write(wav_path_, errno));
      if (status == 0) status = 1;
    }
  }
  return status;
}

}  // namespace app
