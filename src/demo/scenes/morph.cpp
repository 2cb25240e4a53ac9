// scenes: the shape morph, one blend step per call along shapes 0 to 4 and back.
#include <cstdint>

#include "../scenes.h"
#include "../wrap16.h"

namespace demo {

namespace {

constexpr int16_t kLastShape = kShapes - 1;
constexpr int16_t kLastWeight = 255;

// A coordinate the two shapes share keeps whatever the previous blend left in it.
void blend(int16_t a, int16_t b, int16_t weight, int16_t& out) {
  if (b == a) {
    return;
  }
  out = add16(a, s16((int32_t{sub16(b, a)} * weight) / 256));
}

void blend_shapes(const s_form* from, const s_form* to, int16_t weight) {
  for (int i = 1; i <= kObjectVertices; ++i) {
    blend(from[i].x1, to[i].x1, weight, dott[i].x1);
    blend(from[i].y1, to[i].y1, weight, dott[i].y1);
    blend(from[i].z1, to[i].z1, weight, dott[i].z1);
  }
}

// The turn at the last shape: there is nothing to blend towards, every coordinate lands on it.
void land_on_last() {
  for (int i = 1; i <= kObjectVertices; ++i) {
    dott[i] = s_dott{form[kLastShape][i].x1, form[kLastShape][i].y1, form[kLastShape][i].z1};
  }
}

void advance() {
  morphcnt = add16(morphcnt, step);
  if (morphcnt < 0) {
    morphcnt = kLastWeight;
    steg = add16(steg, step);
  }
  if (morphcnt > kLastWeight) {
    morphcnt = 0;
    steg = add16(steg, step);
    if (steg == kLastShape) {
      step = -1;
    }
  }
}

}  // namespace

void start_morph() {
  steg = 0;
  step = kForward;
  morphcnt = 0;
}

void morph() {
  // Past either end of the sequence nothing is shown: only the state moves on.
  if (steg >= 0 && steg < kLastShape) {
    blend_shapes(form[steg], form[steg + 1], morphcnt);
  } else if (steg == kLastShape) {
    land_on_last();
  }
  advance();
}

}  // namespace demo
