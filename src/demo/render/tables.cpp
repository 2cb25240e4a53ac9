// render: the sine and cosine tables, the depth and texture buffers, setup, end and reset.
#include <cmath>

#include "../../platform/platform.h"
#include "../dbuffer.h"
#include "../mcga.h"
#include "../render.h"

namespace demo {

float sintab[kAngles];
float costab[kAngles];
uint16_t* zbuffer1 = nullptr;
uint16_t* zbuffer2 = nullptr;
uint8_t* plasma = nullptr;
int16_t gsinpos = 0, gsinpos2 = 0, gsinpos3 = 0, gsinpos4 = 0;

namespace {

constexpr char kOutOfMemory[] = "sKAFFA mERA mINNE.";

// The message goes out while the display is still in text mode, then the run ends.
void* alloc_or_die(int bytes) {
  void* block = plat::mem_alloc(static_cast<std::size_t>(bytes));
  if (block == nullptr) {
    plat::stdout_write(kOutOfMemory);
    plat::exit_process(1);
  }
  return block;
}

}  // namespace

void make_tables() {
  // Multiply by 3.1415 first, then divide by 180, in double; round to single precision.
  for (int i = 0; i < kAngles; ++i) sintab[i] = static_cast<float>(std::sin(i * kPiApprox / 180.0));
  for (int i = 0; i < kAngles; ++i) costab[i] = static_cast<float>(std::cos(i * kPiApprox / 180.0));
}

void setup() {
  make_tables();
  zbuffer1 = static_cast<uint16_t*>(alloc_or_die(kZBufferBytes));
  zbuffer2 = static_cast<uint16_t*>(alloc_or_die(kZBufferBytes));
  // One byte more than the texture's 65535, so a wrapped texel index of 65535 stays inside.
  plasma = static_cast<uint8_t*>(alloc_or_die(kPlasmaAlloc));
  initdb();
  graph_on();
  pal();
}

void reset_render() {
  zbuffer1 = zbuffer2 = nullptr;
  plasma = nullptr;
  gsinpos = gsinpos2 = gsinpos3 = gsinpos4 = 0;
}

void end() {
  plat::mem_free(page2);
  plat::mem_free(page3);
  plat::mem_free(zbuffer1);
  plat::mem_free(zbuffer2);
  plat::mem_free(plasma);
  page2 = page3 = nullptr;
  zbuffer1 = zbuffer2 = nullptr;
  plasma = nullptr;
}

}  // namespace demo
