// object_frames: puts the object scene at a given frame again and again, for per-frame benchmarks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "demo/scenes.h"
#include "demo/scenes/part2.h"

namespace bench_support {

// The scene's angle in frame f.
inline int16_t object_angle(int32_t frame) { return static_cast<int16_t>(2 * (frame % 180)); }

// Plays the scene up to frame f once; restore() then puts back the frame counter, the morph state
// and the shape as they stand at the start of frame f, so that frame can be repeated.
class ObjectFrameAt {
 public:
  explicit ObjectFrameAt(int32_t f) : frame_(f) {
    demo::object_start();
    for (int32_t k = 0; k < f; ++k) demo::object_frame(object_angle(k));
    steg_ = demo::steg;
    step_ = demo::step;
    morphcnt_ = demo::morphcnt;
    shape_.assign(demo::dott, demo::dott + demo::kVertices);
  }
  void restore() const {
    demo::turn = frame_;
    demo::steg = steg_;
    demo::step = step_;
    demo::morphcnt = morphcnt_;
    std::copy(shape_.begin(), shape_.end(), demo::dott);
  }
  int16_t angle() const { return object_angle(frame_); }

 private:
  int32_t frame_;
  int16_t steg_ = 0, step_ = 0, morphcnt_ = 0;
  std::vector<demo::s_dott> shape_;
};

}  // namespace bench_support
