// flashrun: the demo run headless, each frame it shows handed to the meter.
#include "flashrun.h"

#include <vector>

#include "demo/scenes.h"
#include "platform/common/pc.h"
#include "platform/common/rgb.h"
#include "platform/common/screen_shape.h"
#include "platform/headless/headless.h"

namespace flashcheck {

Report measure_run(uint16_t seed) {
  plat::Pc& pc = plat::pc();
  pc.reset();
  Meter meter(plat::kStandardFps);
  std::vector<uint8_t> rgb(static_cast<std::size_t>(plat::kGraphicsWidth) * plat::kGraphicsHeight * 3);
  pc.hooks.on_frame = [&](const plat::Machine& machine, const plat::RunState&) {
    plat::graphics_to_rgb(machine.video, rgb.data());
    meter.add(rgb.data());
  };
  pc.run.add_key({plat::kStageWait, 1, 1});  // Escape at the final wait's first tick: no more frames come
  plat::HeadlessHost host(plat::kStandardFps, pc.machine.timer);
  pc.host = &host;
  demo::reset_state();
  demo::runopts.seeded = true;
  demo::runopts.seed = seed;
  demo::main();
  pc.host = nullptr;
  pc.reset();
  return meter.report();
}

}  // namespace flashcheck
