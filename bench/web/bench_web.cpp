// bench_web: the web benchmarks' module's entries: the object-scene frame benchmark, the CRT look's
// frame as the page draws it, and the look drawn by a named row kernel (for the web tests).
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "../../src/demo/render.h"
#include "../../src/platform/common/pc.h"
#include "../../src/platform/crt/crt_scaler.h"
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
