// chip_captures: the register-write files of a run, fed from the OPL bus.
#include "chip_captures.h"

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
    if (setup.val != 0) capture->write(0.0, setup.reg, setup.val);
    files_.push_back(std::move(capture));
    paths_.push_back(path);
    return true;
  };
  return add(o.dro, plat::open_dro) && add(o.vgm, plat::open_vgm);
}

void ChipCaptures::attach(plat::OplBus& bus) {
  if (files_.empty()) return;
  link_ = ListenerLink<ChipCaptures>::to(this);
  bus.add_listener(
      [link = link_](const plat::OplWrite& w) { link->call([&](ChipCaptures& self) { self.on_write(w); }); });
}

void ChipCaptures::on_write(const plat::OplWrite& w) {
  if (start_tick_ < 0) start_tick_ = static_cast<int64_t>(w.tick);
  const double seconds = static_cast<double>(w.tick - static_cast<uint64_t>(start_tick_)) * plat::kTickSeconds;
  for (auto& file : files_) file->write(seconds, w.reg, w.val);
  last_ = seconds;
}

bool ChipCaptures::close(bool complete) {
  if (link_ != nullptr) link_->detach();
  bool ok = true;
  if (complete) {
    // The chip's release tail: as long after the last write (the release) as the audio's.
    const double end = last_ + plat::AudioEngine::kTailSeconds;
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
