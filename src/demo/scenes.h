// scenes: object geometry, transform and morph, the fire, the picture mesh, the two scenes, main.
#pragma once

#include <cstddef>
#include <cstdint>

namespace demo {

constexpr int kShapes = 5;
constexpr int kVertices = 200;
constexpr int kTriangles = 450;
constexpr int kObjectTriangles = 110;  // triangles 1 to 110 are the object
constexpr int kObjectVertices = 61;    // vertices 1 to 61 are morphed
constexpr int kLogoBytes = 28000;

// The scenes' lengths in presented frames, without Escape.
constexpr int32_t kPictureFrames = 315;
constexpr int32_t kObjectFrames = 2340;  // 13 passes of 180 frames

constexpr int16_t kForward = 1;  // the morph's first direction: from shape 0 towards shape 4

struct s_form {
  int16_t x1, y1, z1;
};
struct s_dott {
  int16_t x1, y1, z1;
};
struct s_polyg {
  int8_t d1, d2, d3;
  int16_t u1, v1, u2, v2, u3, v3;
};

extern s_form form[kShapes][kVertices];
extern s_polyg polyg[kTriangles];
extern s_dott dott[kVertices];

extern int32_t turn;      // frame counter of the current scene
extern int16_t steg;      // morph: shape the blend starts from
extern int16_t step;      // morph: direction, kForward or -1
extern int16_t morphcnt;  // morph: weight 0 to 255
extern uint8_t sinkpos;   // picture mesh shrink amount

extern const uint8_t logo[kLogoBytes];  // the compiled-in picture

// Object scene pieces.
void make_object();
void draw3dpoly(int16_t nr, int16_t yrot);
void draw3dpoly2(int16_t nr);
void morph();
// The morph at its start: from shape 0, forwards, weight 0 (the program's and the object scene's start).
void start_morph();

// Fire.
void eld();
void eld2();

// Picture mesh.
void makeraw();
void makebild();
void changevalues(int16_t yrot);
void drawbild();
void morph2();

// Scenes and the run.
void part1();
void part2();

// What the command line may change about a run; the demo itself reads no input but Escape.
struct RunOptions {
  bool picture = true;  // play the picture scene
  bool object = true;   // play the object scene
  bool seeded = false;  // seed from `seed` instead of the calendar time
  uint16_t seed = 0;
  const uint8_t* song = nullptr;  // play this song (a song file's bytes) instead of the built-in one
  std::size_t song_bytes = 0;
};
extern RunOptions runopts;

void main();

// The scenes' own state as the program starts: geometry, counters, morph, run options.
void reset_scenes();
// Back to the state the program starts with, every module's (tests run many scenes in one process).
void reset_state();

}  // namespace demo
