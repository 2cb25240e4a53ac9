// scaler: the processor's own drawing of an indexed frame at the window's size, for renderers without a GPU.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "../common/damage.h"
#include "layout.h"

namespace plat {

// Where one output position takes its colour from along an axis: source position `from`, blended
// with `from + 1` by `weight` / 256 (0: `from` alone).
struct Tap {
  uint16_t from = 0;
  uint16_t weight = 0;
  bool operator==(const Tap&) const = default;
};

// One axis of a scaling from `source` to `dest` pixels: nearest neighbour onto `stage` pixels
// (usually a whole multiple of `source`), then linear filtering onto `dest`, both sampled as a GPU
// samples a texture (at pixel centres, clamped at the edges). Within a block of the stage both
// samples are the same source pixel, so only outputs at the seams between blocks blend two.
std::vector<Tap> axis_taps(int source, int stage, int dest);

// The stage each scaling puts between the frame and its rectangle: sharp the nearest whole multiple,
// smooth the frame itself (every output blended), integer the rectangle (exact pixels).
Size scaling_stage(Scaling scaling, Size source, Size dest);

// `source` (32-bit pixels of 8-bit components, rows `size.w` apart) filtered linearly onto `dest`
// pixels, as a GPU draws a texture shrunk to fit.
std::vector<uint32_t> smooth_image(const uint32_t* source, Size size, Size dest);

// Draws frames scaled into 32-bit pixel rows in one pass of the output: each source row is looked up
// in the palette once and spread by a column map, and each output row is a copy of such a row or
// at a seam a blend of two; only the parts that changed since the last draw, when told which.
class Scaler {
 public:
  // `frame` scaled by `scaling` into `dest.w` by `dest.h` pixels at `out`, rows `pitch` bytes apart:
  // all of it, or what `damage` says changed since the last draw into the same pixels. Returns the
  // rectangles drawn, at most a few.
  std::vector<Rect> draw(const IndexedFrame& frame, Scaling scaling, Size dest, uint32_t* out, std::ptrdiff_t pitch,
                         const Damage& damage = {});

 private:
  struct Key {
    Size source;
    Size dest;
    Scaling scaling = Scaling::sharp;
    bool operator==(const Key&) const = default;
  };
  struct Row {
    int source = -1;               // the source row it holds, -1 none
    Span valid;                    // the output columns it holds
    std::vector<uint32_t> looked;  // the source row through the palette
    std::vector<uint32_t> pixels;
  };
  void prepare(const Key& key);
  // Source row `row` across the output columns of `span`.
  const uint32_t* scaled_row(const IndexedFrame& frame, int row, Span span);
  Span reach(Span source) const;

  Key key_{};
  bool prepared_ = false;
  std::vector<Tap> columns_;
  std::vector<Tap> rows_;
  std::vector<uint16_t> sources_;  // for each output column, its source pixel
  std::vector<int> seams_;         // the output columns that blend two, in order
  std::vector<Span> reach_;        // for each source column, the output columns that read it
  Row held_[2];                    // the two source rows last scaled across
};

}  // namespace plat
