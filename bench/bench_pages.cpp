// Benchmarks of the per-frame block operations: page clear, depth clear, presentation.
#include <benchmark/benchmark.h>

#include "demo/dbuffer.h"
#include "demo/render.h"
#include "platform/common/pc.h"

namespace {

// A bare machine with the buffers allocated and no backend.
void prepare() {
  static bool ready = false;
  if (ready) return;
  plat::pc().reset();
  demo::setup();
  ready = true;
}

void BM_clrpage(benchmark::State& state) {
  prepare();
  for (auto _ : state) {
    demo::clrpage(demo::page2, 0);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * demo::kPageBytes);
}
BENCHMARK(BM_clrpage);

void BM_clearz(benchmark::State& state) {
  prepare();
  for (auto _ : state) {
    demo::clearz();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 2 * demo::kZBufferBytes);
}
BENCHMARK(BM_clearz);

void BM_showpage(benchmark::State& state) {
  prepare();
  for (auto _ : state) {
    demo::showpage(demo::page2);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * demo::kPageBytes);
}
BENCHMARK(BM_showpage);

}  // namespace
