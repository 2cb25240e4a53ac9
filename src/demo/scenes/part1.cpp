// scenes: the picture scene, 315 frames of the wobbling, shrinking, melting picture mesh.
#include <cstdint>

#include "../../platform/platform.h"
#include "../dbuffer.h"
#include "../mcga.h"
#include "../render.h"
#include "../rtl.h"
#include "../scenes.h"
#include "../wrap16.h"

namespace demo {

namespace {

constexpr uint8_t kEscapeDown = 1;
constexpr int32_t kEscaped = 1000;            // fails every phase test, so the scene ends after this frame
constexpr int32_t kWobbleEnd = 100;           // frames 0 to 99: the circling centre
constexpr int32_t kShrinkEnd = 220;           // frames 100 to 219: the shrinking mesh
constexpr int32_t kMeltEnd = kPictureFrames;  // frames 220 to 314: the last image melts away
constexpr int16_t kRotStep = 10;
constexpr int16_t kFullTurn = 360;
constexpr int16_t kTextureRows = 200;
constexpr int16_t kTextureColumns = 256;

// Every colour black, so nothing drawn before the scene's own palette is seen.
void blackout() {
  for (int16_t loop1 = 0; loop1 <= 255; ++loop1) setpal(u8(loop1), 0, 0, 0);
}

// A run with a seed on the command line repeats; otherwise the clock decides the melt.
void seed() {
  const uint16_t s = runopts.seeded ? runopts.seed : static_cast<uint16_t>(plat::calendar_time() & 0xFFFFu);
  crt_srand(s);
}

// The screen's left 256 columns become 200 texture rows of 256 texels.
void copy_to_texture() {
  uint16_t cnt = 0;
  for (int16_t loop1 = 0; loop1 < kTextureRows; ++loop1) {
    for (int16_t loop2 = 0; loop2 < kTextureColumns; ++loop2) {
      plasma[cnt] = getpixel(loop2, loop1);
      ++cnt;
    }
  }
}

// A frame nobody will see keeps its course (the count, the poll, the mesh) and draws nothing; the
// melt's random numbers go with it, as nothing after this scene draws from the generator.
void wobble_frame(int16_t& rot) {
  if (plat::inp(plat::kKeyboardPort) == kEscapeDown) turn = kEscaped;
  ++turn;
  rot = add16(rot, kRotStep);
  if (rot == kFullTurn) rot = 0;
  changevalues(rot);
  if (plat::frame_seen()) {
    clrpage(page2, 0);
    clearz();
    drawbild();
    eld();
  }
  showpage(page2);
}

// The page is not cleared: each smaller mesh lands on what the fire made of the last frames.
void shrink_frame() {
  sinkpos = u8(sinkpos + 1);
  sinkpos = u8(sinkpos + 1);
  ++turn;
  morph2();
  if (plat::frame_seen()) {
    clearz();
    drawbild();
    eld2();
  }
  showpage(page2);
}

void melt_frame() {
  ++turn;
  if (plat::frame_seen()) eld2();
  showpage(page2);
}

}  // namespace

void part1() {
  plat::mark(plat::kStagePicture);
  blackout();
  seed();
  clrpage(plasma, 0);
  makeraw();
  copy_to_texture();
  clrpage(page1, 0);
  clrpage(page2, 0);
  turn = 0;
  makebild();
  pal2();

  int16_t rot = 0;
  while (turn < kWobbleEnd) wobble_frame(rot);
  sinkpos = 0;
  while (turn > kWobbleEnd - 1 && turn < kShrinkEnd) shrink_frame();
  while (turn > kShrinkEnd - 1 && turn < kMeltEnd) melt_frame();
}

}  // namespace demo
