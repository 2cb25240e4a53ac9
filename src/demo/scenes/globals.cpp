// scenes: the shared object, mesh and frame state, and its reset to program-start values.
#include <cstring>

#include "../scenes.h"

namespace demo {

s_form form[kShapes][kVertices];
s_polyg polyg[kTriangles];
s_dott dott[kVertices];
int32_t turn = 0;
int16_t steg = 0;
int16_t step = kForward;
int16_t morphcnt = 0;
uint8_t sinkpos = 0;
RunOptions runopts;

void reset_scenes() {
  std::memset(form, 0, sizeof form);
  std::memset(polyg, 0, sizeof polyg);
  std::memset(dott, 0, sizeof dott);
  turn = 0;
  start_morph();
  sinkpos = 0;
  runopts = RunOptions{};
}

}  // namespace demo
