// viewer: moves made by playing the run again unshown on the headless clock, the sound from the track rendered ahead.
#include "viewer.h"

#include <chrono>
#include <thread>

#include "../platform/common/stop.h"
#include "../platform/headless/headless.h"
#include "setup/chip_audio.h"
#include "setup/run_setup.h"

namespace app {

namespace {

// After the run, as the music's own ring-out: the track's release tail (or what plays) this long.
constexpr std::chrono::milliseconds kRingOut(250);
constexpr std::chrono::milliseconds kFadeOut(60);  // the device's fade, and a block after it

bool one_chip_only(const Options& o) { return o.opl_core == "ken"; }

}  // namespace

// The demo's backend: the window's, but while a place is being made the frames and polls go by on
// the headless clock, unshown, and the window's other calls (mode sets) still reach it.
class Viewer::Backend final : public plat::Host {
 public:
  explicit Backend(Viewer& viewer) : v_(viewer) {}

  void frame_shown() override {
    if (!v_.target_) return v_.window_->frame_shown();
    plat::honour_stop();
    if (here() == v_.target_) {
      v_.arrive();
      return v_.window_->frame_shown();
    }
    ++v_.frames_;
    plat::run_due_ticks(v_.pc_.machine.timer, v_.frames_, static_cast<uint64_t>(v_.timeline_.fps()));
  }

  void idle() override {
    if (!v_.target_) return v_.window_->idle();
    plat::honour_stop();
    if (here() == v_.target_) {
      v_.arrive();
      return v_.window_->idle();
    }
    v_.pc_.machine.timer.tick();  // the final wait's next poll, as the headless clock has it
  }

  void mode_set(uint8_t mode) override { v_.window_->mode_set(mode); }

  bool frame_seen() override { return plat::drawn_for(v_.pc_.run, v_.target_); }

  // The same run, again: the clock's first reading is kept (it seeds the fire without --seed).
  uint32_t calendar_time() override {
    if (!v_.calendar_) v_.calendar_ = v_.window_->calendar_time();
    return *v_.calendar_;
  }

 private:
  std::optional<plat::Place> here() const { return v_.here(); }

  Viewer& v_;
};

Viewer::Viewer(plat::Pc& pc, const Options& o, const std::vector<uint8_t>& song, const plat::Timeline& timeline,
               std::vector<plat::OplWrite> writes, Window& window, std::function<void(const char*)> end_recordings)
    : pc_(pc),
      options_(o),
      song_(song),
      timeline_(timeline),
      window_host_(window),
      end_recordings_(std::move(end_recordings)),
      backend_(std::make_unique<Backend>(*this)),
      install_tick_(plat::Timeline::ticks_by_frames(timeline.shape().picture_frames, timeline.fps())),
      writes_(std::move(writes)) {
  window.set_timeline(timeline);
  // A core of which only one chip may exist renders ahead once the live chip has gone.
  if (window.sound() && !one_chip_only(o)) start_track();
  // A song that starts before the whole run's (Escape in the picture scene) leaves the track.
  pc.machine.opl.add_listener([this](const plat::OplWrite& w) {
    if (moved_ && player_ != nullptr && w.tick < install_tick_) player_->deviate();
  });
}

Viewer::~Viewer() {
  clock_.reset();
  worker_.reset();
}

void Viewer::start_track() {
  if (track_ != nullptr) return;
  plat::OplCore core = plat::OplCore::nuked;
  plat::opl_core_from_name(options_.opl_core, core);
  track_ = std::make_shared<plat::Track>(core, options_.waveforms, std::move(writes_));
  worker_ = std::make_unique<plat::TrackWorker>(track_);
  player_ = std::make_unique<plat::TrackPlayer>(track_, pc_.machine.timer);
}

std::optional<plat::Place> Viewer::here() const {
  const plat::RunState& run = pc_.run;
  const std::optional<plat::Place::Stage> stage = plat::stage_of(run.stage());
  if (!stage) return std::nullopt;
  if (*stage != plat::Place::Stage::wait) return plat::Place{*stage, run.frame()};
  const uint64_t start = static_cast<uint64_t>(run.wait_start_tick());
  return plat::Place{*stage, static_cast<uint32_t>(pc_.machine.timer.ticks() - start)};
}

// The frame observers hear a frame before the backend does: the place moved to is shown already.
bool Viewer::showing() const { return !target_ || here() == target_; }

plat::Host* Viewer::host(plat::Host* window) {
  window_ = window;
  return backend_.get();
}

void Viewer::move(const plat::Place& place, bool new_run, const char* move) {
  const bool sound = window_host_.sound();
  if (sound) window_host_.hold_sound();  // from here on the main flow alone runs the clock
  clock_.reset();
  end_cut_short(pc_.machine.timer);
  if (!moved_) {
    moved_ = true;
    end_recordings_(move);
    if (sound) start_track();
  }
  if (new_run && !options_.seeded) calendar_.reset();
  pc_.restart();
  pc_.machine.timer.reset();
  configure_demo(options_, song_);
  target_ = place;
  frames_ = 0;
}

void Viewer::arrive() {
  const plat::Place place = *target_;
  target_.reset();
  window_host_.arrived();
  if (!window_host_.sound()) {
    clock_ = std::make_unique<plat::TimerThread>(pc_.machine.timer);
    return;
  }
  // Before the song starts the chip holds only its set-up: a fresh one is that chip exactly, for a
  // run that leaves the track there. (A core of one chip only has one once the track is complete.)
  standby_.reset();
  if (place.stage == plat::Place::Stage::picture && (!one_chip_only(options_) || track_->complete()))
    standby_ = make_chip_audio(options_, pc_.machine);
  player_->take_over(standby_.get());
  player_->start_at(timeline_.sample(timeline_.units(place), player_->rate()));
  window_host_.play_sound(*player_);
}

void Viewer::ring_out(const std::function<void()>& idle) {
  if (!moved_ || !window_host_.sound()) return;
  const auto sleep_for = [&](std::chrono::milliseconds span) {
    for (const auto until = std::chrono::steady_clock::now() + span;
         std::chrono::steady_clock::now() < until && !plat::stop_requested();) {
      if (idle) idle();
    }
  };
  sleep_for(kRingOut);
  window_host_.hold_sound();
  sleep_for(kFadeOut);
}

}  // namespace app
