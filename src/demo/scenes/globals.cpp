// scenes: the shared object, mesh and frame state, and the reset to program-start values.
#include <cstring>

#include "../dbuffer.h"
#include "../musik2.h"
#include "../render.h"
#include "../rtl.h"
#include "../scenes.h"

namespace demo {

s_form form[kShapes][kVertices];
s_polyg polyg[kTriangles];
s_dott dott[kVertices];
int32_t turn = 0;
int16_t steg = 0;
int16_t step = 1;
int16_t morphcnt = 0;
uint8_t sinkpos = 0;
RunOptions runopts;

void reset_state() {
  std::memset(form, 0, sizeof form);
  std::memset(polyg, 0, sizeof polyg);
  std::memset(dott, 0, sizeof dott);
  turn = 0;
  steg = 0;
  step = 1;
  morphcnt = 0;
  sinkpos = 0;
  gsinpos = gsinpos2 = gsinpos3 = gsinpos4 = 0;
  rand_state = 1;
  std::memset(header, 0, sizeof header);
  std::memset(song, 0, sizeof song);
  intcnt = 0;
  sngcnt.store(0);
  page1 = page2 = page3 = nullptr;
  zbuffer1 = zbuffer2 = nullptr;
  plasma = nullptr;
  runopts = RunOptions{};
}

}  // namespace demo
