// adplug_playback: a recording OPL under AdPlug's players.
#include "adplug_playback.h"

#include <adplug/adplug.h>

#include <memory>

namespace testing_support {

namespace {

// An OPL that records every write with the time the playback clock shows.
class RecordingOpl : public Copl {
 public:
  void write(int reg, int val) override {
    if (recording) writes.push_back({now, reg, val, currChip});
  }
  void init() override {}

  bool recording = false;
  double now = 0.0;
  std::vector<PlayedWrite> writes;
};

constexpr int kMostSteps = 10000000;

}  // namespace

Playback play_capture(const std::string& path) {
  Playback out;
  RecordingOpl opl;
  std::unique_ptr<CPlayer> player(CAdPlug::factory(path, &opl));
  if (!player) return out;
  out.loaded = true;
  out.type = player->gettype();
  opl.recording = true;  // loading rewinds the player, which may reset the chip first
  for (int steps = 0; steps < kMostSteps && player->update(); ++steps) opl.now += 1.0 / player->getrefresh();
  out.writes = opl.writes;
  out.end = opl.now;
  return out;
}

}  // namespace testing_support
