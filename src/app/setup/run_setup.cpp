// run_setup: the scene rule, the demo's choices, the register log's line and the song step.
#include "run_setup.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "../../demo/musik2.h"
#include "../../demo/render.h"
#include "../../demo/scenes.h"
#include "../../platform/common/stop.h"
#include "../../platform/io/read_file.h"
#include "../../platform/io/say.h"

namespace app {

// Carries the parsed options into the demo's global state before a run, and reads or stops the
// song around it. The vector that read_song fills is what configure_demo takes, and only a pointer
// into it is kept, so it must not be resized while the demo runs. end_cut_short and song_step both
// take an installed timer as the sign that a song plays.
const std::vector<std::string>& scene_names() {
  static const std::vector<std::string> names = {"all", "picture", "object", "none"};
  return names;
}

bool plays_picture(const Options& o) { return o.scene == "all" || o.scene == "picture"; }
bool plays_object(const Options& o) { return o.scene == "all" || o.scene == "object"; }

void configure_demo(const Options& o, const std::vector<uint8_t>& song) {
  demo::reset_state();
  demo::runopts.picture = plays_picture(o);
  demo::runopts.object = plays_object(o);
  demo::runopts.seeded = o.seeded;
  demo::runopts.seed = o.seed;
  // data() of an empty vector need not be null, so null is set explicitly.
  demo::runopts.song = song.empty() ? nullptr : song.data();
  demo::runopts.song_bytes = song.size();
}

std::string opl_log_line(const plat::OplWrite& w) {
  char line[32];
  std::snprintf(line, sizeof line, "%" PRIu32 " %02x %02x\n", w.since_install, w.reg, w.val);
  return line;
}

void end_cut_short(const plat::Timer& timer) {
  if (timer.installed()) demo::stopsong();
  demo::end();
}

int read_song(const Options& o, std::vector<uint8_t>& bytes) {
  // `bytes` stays untouched here, so an empty vector stays empty.
  if (o.song.empty()) return 0;
  bool open_failed = false;
  // The first 3619 bytes, once: the rest of a longer file is never read.
  if (!plat::read_file_head(o.song, demo::kSongBytes, bytes, open_failed)) {
    // Checked before the message, so a read ended by a stop signal isn't reported as a file error.
    if (plat::stop_requested()) return plat::stop_status();
    plat::say(std::string(open_failed ? "cannot open song file " : "cannot read song file ") + o.song + ": " +
              std::strerror(errno));
    return 2;
  }
  if (bytes.size() < static_cast<std::size_t>(demo::kSongBytes)) {
    plat::say("song file " + o.song + " holds " + std::to_string(bytes.size()) + " bytes; a song has " +
              std::to_string(demo::kSongBytes));
    return 2;
  }
  return 0;
}

// Integer division gives every byte offset within a step the same number.
int song_step(const plat::Timer& timer) { return timer.installed() ? demo::sngcnt.load() / demo::kStepBytes : -1; }

}  // namespace app
