// render: one headless run of the demo with the audio engine's sink collecting its sound.
#include "render.h"

#include "demo/scenes.h"
#include "platform/audio/engine.h"
#include "platform/common/pc.h"
#include "platform/common/screen_shape.h"
#include "platform/headless/headless.h"

namespace audiocheck {

namespace {

constexpr int kFps = plat::kStandardFps;  // the run's sound does not depend on it

}  // namespace

Rendered render_run(plat::OplCore core) {
  plat::Pc& m = plat::pc();
  m.reset();
  demo::reset_state();
  demo::runopts.seeded = true;
  demo::runopts.seed = 1;
  Rendered out;
  plat::AudioEngine engine(core, /*waveforms=*/true, m.machine.timer);
  engine.set_sink([&out](const int16_t* f, std::size_t n) {
    out.samples.insert(out.samples.end(), f, f + n * plat::AudioEngine::kChannels);
  });
  engine.listen(m.machine.opl);
  engine.drive_from_timer();
  plat::HeadlessHost host(kFps, m.machine.timer);
  m.host = &host;
  try {
    demo::main();
  } catch (const plat::Exit&) {
    // the demo's own exit: the run is over either way
  }
  engine.finish();
  m.host = nullptr;
  out.clipped_in_chip = engine.stage().clipped_in_chip();
  out.clipped_here = engine.stage().clipped_here();
  return out;
}

}  // namespace audiocheck
