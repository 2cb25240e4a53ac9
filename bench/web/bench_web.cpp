// bench_web: the object-scene frame benchmark's entry in the web benchmarks' module.
#include <emscripten/emscripten.h>

#include "../../src/demo/render.h"
#include "../../src/platform/common/pc.h"
#include "object_frames.h"

extern "C" {

// Milliseconds per frame over `iterations` repeats of object-scene frame `frame`, as
// BM_object_frame measures it natively.
EMSCRIPTEN_KEEPALIVE double fc_bench_object_frame(int frame, int iterations) {
  static bool ready = false;
  if (!ready) {
    plat::pc().reset();
    demo::setup();
    ready = true;
  }
  const bench_support::ObjectFrameAt at(frame);
  const double start = emscripten_get_now();
  for (int i = 0; i < iterations; ++i) {
    at.restore();
    demo::object_frame(at.angle());
  }
  return (emscripten_get_now() - start) / iterations;
}

}  // extern "C"
