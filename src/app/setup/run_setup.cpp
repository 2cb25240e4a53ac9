// run_setup: the scene rule, the demo's choices, the register log's line and the song step.
#include "run_setup.h"

#include <cinttypes>
#include <cstdio>

#include "../../demo/musik2.h"
#include "../../demo/scenes.h"

namespace app {

const std::vector<std::string>& scene_names() {
  static const std::vector<std::string> names = {"all", "picture", "object", "none"};
  return names;
}

void configure_demo(const Options& o, const std::vector<uint8_t>& song) {
  demo::reset_state();
  demo::runopts.picture = o.scene == "all" || o.scene == "picture";
  demo::runopts.object = o.scene == "all" || o.scene == "object";
  demo::runopts.seeded = o.seeded;
  demo::runopts.seed = o.seed;
  demo::runopts.song = song.empty() ? nullptr : song.data();
  demo::runopts.song_bytes = song.size();
}

std::string opl_log_line(const plat::OplWrite& w) {
  char line[32];
  std::snprintf(line, sizeof line, "%" PRIu32 " %02x %02x\n", w.since_install, w.reg, w.val);
  return line;
}

int song_step(const plat::Timer& timer) { return timer.installed() ? demo::sngcnt.load() / demo::kStepBytes : -1; }

}  // namespace app
