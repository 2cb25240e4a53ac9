// adplug_playback: a chip capture played back by AdPlug's own players, every chip write with its moment.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct PlayedWrite {
  double t;  // seconds on the player's clock
  int reg;
  int val;
  int chip;  // 0 for the first (only) OPL2
};

struct Playback {
  bool loaded = false;
  std::string type;  // the AdPlug player that claimed the file
  std::vector<PlayedWrite> writes;
  double end = 0.0;  // when the player reported the song's end
};

// Loads `path` with whichever AdPlug player claims it and runs it tick by tick to its end.
Playback play_capture(const std::string& path);

}  // namespace testing_support
