// scenes: the object scene, 2340 frames of the tumbling, morphing plasma object in fire.
#include "part2.h"

#include <cstdint>

#include "../../platform/platform.h"
#include "../dbuffer.h"
#include "../render.h"
#include "../scenes.h"

namespace demo {

namespace {

constexpr uint8_t kEscapeDown = 1;
constexpr int32_t kEscaped = 3000;        // a frame count past every phase
constexpr int32_t kLastPassStart = 2230;  // no pass starts at or after this frame
constexpr int32_t kPlasmaUntil = 1140;    // the plasma moves before this frame ...
constexpr int32_t kClearUntil = 1165;     // ... the page is cleared before this one ...
constexpr int32_t kHoldFrom = 1030;       // ... the shape is held from this one ...
constexpr int32_t kHoldTo = 1240;         // ... to this one ...
constexpr int32_t kDrawUntil = 2220;      // ... and triangles are drawn before this one
constexpr int16_t kLastAngle = 358;
constexpr int16_t kAngleStep = 2;
constexpr int32_t kPassFrames = (kLastAngle + kAngleStep) / kAngleStep;  // 180

// Every pass runs to its end, so the scene lasts the passes that start before kLastPassStart.
static_assert(kObjectFrames == (kLastPassStart + kPassFrames - 1) / kPassFrames * kPassFrames);

}  // namespace

void object_frame(int16_t yrot) {
  // Escape: from here on the frames behave like the closing ones; the pass still runs out.
  if (plat::inp(plat::kKeyboardPort) == kEscapeDown) {
    turn = kEscaped;
  }
  // A frame nobody will see keeps its count, its poll and the morph, and draws nothing.
  const bool seen = plat::frame_seen();
  if (seen && turn < kPlasmaUntil) {
    updateplasma();
  }
  if (seen && turn < kClearUntil) {
    clrpage2(page2, 0);
  }
  if (turn < kHoldFrom || turn > kHoldTo) {
    morph();
  }
  if (seen) {
    clearz();
    if (turn < kDrawUntil) {
      for (int16_t loop1 = 1; loop1 <= kObjectTriangles; ++loop1) {
        draw3dpoly(loop1, yrot);
      }
    }
    eld();
  }
  ++turn;
  showpage(page2);
}

void object_start() {
  clrpage(plasma, 0);
  clrpage(page1, 0);
  clrpage(page2, 0);
  pal();
  make_object();
  turn = 0;
  start_morph();
}

void part2() {
  plat::mark(plat::kStageObject);
  object_start();
  // Passes of 180 frames, one per even angle; a pass always runs to its end.
  while (turn < kLastPassStart) {
    for (int16_t yrot = 0; yrot <= kLastAngle; yrot += kAngleStep) {
      object_frame(yrot);
    }
  }
}

}  // namespace demo
