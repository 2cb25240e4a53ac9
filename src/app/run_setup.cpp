// run_setup: the choices of a run and the reset before it.
#include "run_setup.h"

#include <string>

#include "../../demo/scenes.h"
#include "../common/pc.h"

namespace plat {

// Checks a run's choices and, in a second step, resets the machine and the demo before copying
// them into the demo's options. begin_run leaves the chosen core to its caller.
bool parse_run_choice(const char* scene, int seed, const char* core, WebRunChoice& out) {
  const std::string s = scene != nullptr ? scene : "";
  if (s != "all" && s != "picture" && s != "object" && s != "none") return false;
  if (seed > 0xFFFF) return false;
  if (core == nullptr || !opl_core_from_name(core, out.core)) return false;
  out.picture = s == "all" || s == "picture";
  out.object = s == "all" || s == "object";
  out.seeded = seed >= 0;
  // A negative seed is stored as 0 and marked unseeded, so -1 never reaches the cast, where it
  // would wrap to 65535.
  out.seed = static_cast<uint16_t>(seed >= 0 ? seed : 0);
  return true;
}

void begin_run(const WebRunChoice& choice) {
  pc().reset();
  demo::reset_state();
  demo::runopts.picture = choice.picture;
  demo::runopts.object = choice.object;
  demo::runopts.seeded = choice.seeded;
  demo::runopts.seed = choice.seed;
}

}  // namespace plat
