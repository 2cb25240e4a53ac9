// scenes: the object scene's start and its single frame, for the scene loop and its benchmarks.
#pragma once

#include <cstdint>

namespace demo {

// Clears the texture, the screen and the work page, loads the palette, builds the object and
// sets the frame counter and the morph state to their starting values.
void object_start();

// One frame at angle yrot; what it does depends on the frame counter `turn`, which it advances.
void object_frame(int16_t yrot);

}  // namespace demo
