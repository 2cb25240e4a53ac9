// bench_web: the web benchmarks' module's entries: the object-scene frame benchmark, the fire pass,
// the CRT look's frame as the page draws it, and, for the web tests, the fire variants and the look
// drawn by a named row kernel.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "../../src/demo/dbuffer.h"
#include "../../src/demo/render.h"
#include "../../src/demo/scenes/fire.h"
#include "../../src/platform/common/pc.h"
#include "../../src/platform/crt/crt_scaler.h"
#include "object_frames.h"

namespace {

void set_up_once() {
  static bool ready = false;
  if (!ready) {
    plat::pc().reset();
    demo::setup();
    ready = true;
  }
}

}  // namespace

extern "C" {

// Milliseconds per frame over `iterations` repeats of object-scene frame `frame`, as
// BM_object_frame measures it natively.
EMSCRIPTEN_KEEPALIVE double fc_bench_object_frame(int frame, int iterations) {
  set_up_once();
  const bench_support::ObjectFrameAt at(frame);
  const double start = emscripten_get_now();
  for (int i = 0; i < iterations; ++i) {
    at.restore();
    demo::object_frame(at.angle());
  }
  return (emscripten_get_now() - start) / iterations;
}

// Milliseconds per fire pass of the module's variant `variant` (0 is the one `eld` uses) over a
// burning page, as BM_eld measures it natively; -1 when there is no such variant.
EMSCRIPTEN_KEEPALIVE double fc_bench_fire(int variant, int iterations) {
  const auto& variants = demo::eld_variants();
  if (variant < 0 || static_cast<std::size_t>(variant) >= variants.size()) return -1;
  set_up_once();
  for (int y = 40; y < 170; ++y) {
    for (int x = 90; x < 230; ++x) demo::page2[320 * y + x] = static_cast<uint8_t>((x * 37 + y * 11) % 200 + 40);
  }
  const double start = emscripten_get_now();
  for (int i = 0; i < iterations; ++i) variants[static_cast<std::size_t>(variant)].pass();
  return (emscripten_get_now() - start) / iterations;
}

// The fire variants for the web tests' check (tests/web/fire.mjs): how many, each one's name, the
// work page (the page, its fire margin and slack) they run on, and one pass of variant `variant`.
EMSCRIPTEN_KEEPALIVE int fc_fire_variant_count() { return static_cast<int>(demo::eld_variants().size()); }
EMSCRIPTEN_KEEPALIVE const char* fc_fire_variant_name(int variant) {
  return demo::eld_variants().at(static_cast<std::size_t>(variant)).name;
}
EMSCRIPTEN_KEEPALIVE uint8_t* fc_fire_page() {
  set_up_once();
  return demo::page2;
}
EMSCRIPTEN_KEEPALIVE void fc_fire_pass(int variant) {
  demo::eld_variants().at(static_cast<std::size_t>(variant)).pass();
}

// Milliseconds per frame of the look at `rows` rows a line over `iterations` whole frames `width`
// pixels wide (320, or the text screen's 640), the frame and colours as BM_CrtFrame's, drawn as
// the page's RGBA.
EMSCRIPTEN_KEEPALIVE double fc_bench_crt_frame(int rows, int width, int iterations) {
  const int height = width * 5 / 8;
  std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 ^ i >> 9);
  std::vector<uint32_t> palette(256);
  for (uint32_t i = 0; i < 256; ++i) palette[i] = 0xFF000000u | i << 16 | (255 - i) << 8 | (i * 3 & 0xFF);
  const plat::IndexedFrame frame{pixels.data(), width, height, palette.data()};
  const plat::Size size = plat::crt::picture_size(rows);
  std::vector<uint32_t> out(static_cast<std::size_t>(size.w) * size.h);
  static plat::crt::CrtScaler scaler;
  const double start = emscripten_get_now();
  for (int i = 0; i < iterations; ++i)
    scaler.draw(frame, plat::crt::Mask::grille, size, out.data(), static_cast<std::ptrdiff_t>(size.w) * 4, {},
                plat::crt::PixelOrder::rgba);
  return (emscripten_get_now() - start) / iterations;
}

// The row kernels this module runs, the fastest first, each followed by a space.
EMSCRIPTEN_KEEPALIVE const char* fc_crt_kernels() {
  static std::string names;
  names.clear();
  for (const std::string& k : plat::crt::kernel_names()) names += k + " ";
  return names.c_str();
}

// `frame` (`width` by `height` indices, `palette` XRGB8888) with the look at `rows` rows a line and
// mask `mask` (0 the grille, 1 the shadow mask), all of it, by row kernel `kernel` into `out`
// (picture_size(rows) pixels), in the page's RGBA when `rgba`, else XRGB8888. Returns the rectangles
// drawn, or -1 when this module runs no kernel of that name.
EMSCRIPTEN_KEEPALIVE int fc_crt_draw(const char* kernel, const uint8_t* pixels, int width, int height,
                                     const uint32_t* palette, int mask, int rows, int rgba, uint32_t* out) {
  const std::vector<std::string> names = plat::crt::kernel_names();
  if (std::find(names.begin(), names.end(), kernel) == names.end()) return -1;
  plat::crt::CrtScaler scaler(kernel);
  const plat::Size size = plat::crt::picture_size(rows);
  return static_cast<int>(scaler
                              .draw({pixels, width, height, palette}, static_cast<plat::crt::Mask>(mask), size, out,
                                    static_cast<std::ptrdiff_t>(size.w) * 4, {},
                                    rgba != 0 ? plat::crt::PixelOrder::rgba : plat::crt::PixelOrder::xrgb)
                              .size());
}

}  // extern "C"
