// chip_captures: the register-write files of a run, fed from the OPL bus.
#include "chip_captures.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "../platform/audio/engine.h"
#include "../platform/audio/opl2.h"
#include "../platform/io/output_target.h"
#include "../platform/io/say.h"

namespace app {

ChipCaptures::~ChipCaptures() {
  if (link_ != nullptr) link_->detach();
}

bool ChipCaptures::open(const Options& o, std::string& error) {
  // The captures begin with the platform's own chip set-up, so they sound like the run; a set-up
  // that leaves the reset chip as it is needs no write.
  const plat::opl2::RegisterWrite setup = plat::opl2::setup_write(o.waveforms);
  const auto add = [&](const std::string& path, auto opener) {
    if (path.empty()) return true;
    std::unique_ptr<plat::ChipCapture> capture = opener(path, error);
    if (capture == nullptr) return false;
    if (setup.val != 0 && !clip_.starts_later()) capture->write(0.0, setup.reg, setup.val);
    files_.push_back(std::move(capture));
    paths_.push_back(path);
    return true;
  };
  state_ = plat::opl2::RegisterState(o.waveforms);
  return add(o.dro, plat::open_dro) && add(o.vgm, plat::open_vgm);
}

void ChipCaptures::attach(plat::OplBus& bus) {
  if (files_.empty()) return;
  link_ = ListenerLink<ChipCaptures>::to(this);
  bus.add_listener(
      [link = link_](const plat::OplWrite& w) { link->call([&](ChipCaptures& self) { self.on_write(w); }); });
}

// With --from, the chip's state when the span began: it holds every write before the span's first.
void ChipCaptures::begin() {
  started_ = true;
  if (!clip_.starts_later()) return;
  for (const plat::opl2::RegisterWrite& r : state_.writes()) {
    for (auto& file : files_) file->write(0.0, r.reg, r.val);
  }
}

void ChipCaptures::on_write(const plat::OplWrite& w) {
  if (clip_.recording() && !started_) begin();
  state_.write(w.reg, w.val);
  if (!clip_.recording()) return;
  double seconds = 0.0;
  if (clip_.starts_later()) {
    seconds = std::max(0.0, static_cast<double>(w.tick) * plat::kTickSeconds - clip_.start_seconds());
  } else {
    if (start_tick_ < 0) start_tick_ = static_cast<int64_t>(w.tick);
    seconds = static_cast<double>(w.tick - static_cast<uint64_t>(start_tick_)) * plat::kTickSeconds;
  }
  for (auto& file : files_) file->write(seconds, w.reg, w.val);
  last_ = seconds;
}

bool ChipCaptures::close(bool complete) {
  if (link_ != nullptr) link_->detach();
  bool ok = true;
  if (complete) {
    if (!started_ && (clip_.recording() || clip_.over())) begin();
    // The chip's release tail: as long after the last write (the release) as the audio's; a span
    // that ends before the run does lasts as long as it.
    const double end = clip_.ends_early() && clip_.over() ? clip_.end_seconds() - clip_.start_seconds()
                                                          : last_ + plat::AudioEngine::kTailSeconds;
    for (std::size_t i = 0; i < files_.size(); ++i) {
      if (files_[i]->finish(end)) continue;
      plat::say(plat::cannot_write(paths_[i], errno));
      ok = false;
    }
  }
  files_.clear();
  return ok;
}

}  // namespace app
