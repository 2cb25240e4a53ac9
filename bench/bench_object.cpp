// Benchmarks of the object scene's pieces: the triangle fill, both fire filters, the plasma.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "demo/dbuffer.h"
#include "demo/render.h"
#include "demo/rtl.h"
#include "demo/scenes.h"
#include "demo/scenes/part2.h"
#include "object_frames.h"
#include "platform/common/pc.h"

namespace {

// Buffers of the program's allocation sizes, owned here; the globals point at them while it
// lives and get their old values back after.
struct Buffers {
  std::vector<uint8_t> page = std::vector<uint8_t>(demo::kPage2Alloc, 0);
  std::vector<uint16_t> z1 = std::vector<uint16_t>(demo::kZWords, demo::kZFar);
  std::vector<uint16_t> z2 = std::vector<uint16_t>(demo::kZWords, demo::kZFar);
  std::vector<uint8_t> texture = std::vector<uint8_t>(demo::kPlasmaAlloc, 0);

  uint8_t* old_page2 = demo::page2;
  uint16_t* old_z1 = demo::zbuffer1;
  uint16_t* old_z2 = demo::zbuffer2;
  uint8_t* old_plasma = demo::plasma;

  Buffers() {
    demo::page2 = page.data();
    demo::zbuffer1 = z1.data();
    demo::zbuffer2 = z2.data();
    demo::plasma = texture.data();
    demo::gsinpos = demo::gsinpos2 = demo::gsinpos3 = demo::gsinpos4 = 0;
    demo::updateplasma();
  }
  ~Buffers() {
    demo::page2 = old_page2;
    demo::zbuffer1 = old_z1;
    demo::zbuffer2 = old_z2;
    demo::plasma = old_plasma;
  }
  Buffers(const Buffers&) = delete;
  Buffers& operator=(const Buffers&) = delete;

  // A page with the look of a frame: a burning object in the middle, black around it.
  void burning_page() {
    std::mt19937 rng(1);
    for (int y = 40; y < 170; ++y) {
      for (int x = 90; x < 230; ++x) page[320 * y + x] = static_cast<uint8_t>(rng() % 200 + 40);
    }
  }
};

// A textured triangle of the size the object's faces project to (about 1700 pixels).
// Each run sits one unit nearer than the last, so every pixel passes the depth test.
void BM_textpoly(benchmark::State& state) {
  Buffers b;
  int z = 60000;  // depths are unsigned 16-bit words, passed in the fill's int16_t parameters
  for (auto _ : state) {
    demo::textpoly(130, 70, 135, 128, 190, 112, 5, 5, 5, 94, 94, 94, static_cast<int16_t>(z),
                   static_cast<int16_t>(z + 40), static_cast<int16_t>(z - 30));
    if (--z < 1000) z = 60000;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_textpoly);

// The same triangle behind what is already drawn: the depth test rejects every pixel.
void BM_textpoly_hidden(benchmark::State& state) {
  Buffers b;
  demo::textpoly(130, 70, 135, 128, 190, 112, 5, 5, 5, 94, 94, 94, 500, 540, 470);
  for (auto _ : state) {
    demo::textpoly(130, 70, 135, 128, 190, 112, 5, 5, 5, 94, 94, 94, 800, 840, 770);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_textpoly_hidden);

// Vertices far off the page cost no more than a page-sized triangle.
void BM_textpoly_far_off(benchmark::State& state) {
  Buffers b;
  for (auto _ : state) {
    demo::textpoly(-32000, -30000, 100, 32000, 32000, -31000, 0, 0, 50, 90, 90, 0, 100, 200, 300);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_textpoly_far_off);

void BM_eld(benchmark::State& state) {
  Buffers b;
  b.burning_page();
  for (auto _ : state) {
    demo::eld();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * demo::kPageBytes);
}
BENCHMARK(BM_eld);

void BM_eld2(benchmark::State& state) {
  Buffers b;
  b.burning_page();
  demo::crt_srand(1);
  for (auto _ : state) {
    demo::eld2();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * demo::kPageBytes);
}
BENCHMARK(BM_eld2);

void BM_updateplasma(benchmark::State& state) {
  Buffers b;
  for (auto _ : state) {
    demo::updateplasma();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_updateplasma);

// One whole frame of the object scene at frame f, on the program's own buffers: the scene is
// played up to f once, then frame f is repeated with the frame counter and the shape put back.
void BM_object_frame(benchmark::State& state) {
  static bool ready = false;
  if (!ready) {
    plat::pc().reset();
    demo::setup();
    ready = true;
  }
  const auto f = static_cast<int32_t>(state.range(0));
  const bench_support::ObjectFrameAt at(f);
  for (auto _ : state) {
    at.restore();
    demo::object_frame(at.angle());
    benchmark::ClobberMemory();
  }
}
// Cube to spiky cube; star with the ring growing; trails with the shape held; trails while
// morphing; burning away without triangles.
BENCHMARK(BM_object_frame)->Arg(300)->Arg(900)->Arg(1200)->Arg(2000)->Arg(2300);

}  // namespace
