// damage: what changed between two frames, so that a drawing redraws only that part of its picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture.h"

namespace plat {

// Columns first to last (one past) of a row; empty when first >= last.
struct Span {
  int first = 0;
  int last = 0;
  bool empty() const { return first >= last; }
  bool operator==(const Span&) const = default;
  // The smallest span holding both.
  Span joined(const Span& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return {first < o.first ? first : o.first, last > o.last ? last : o.last};
  }
};

// What a drawing must draw again since its last draw into the same pixels: everything, or the
// changed columns of each source row and rectangles of its picture that something else painted over.
struct Damage {
  bool all = true;
  std::vector<Span> rows;     // one a source row
  std::vector<Rect> painted;  // in the picture's coordinates
};

// Remembers the frames drawn and tells what changed since the last one.
class FrameMemory {
 public:
  // What differs from the last frame given (all of it after forget(), or when its size or palette
  // differ); `frame` is then remembered. `palette` entries are compared as given.
  Damage compare(const IndexedFrame& frame);
  // The pixels drawn are lost: the next compare says all.
  void forget() { known_ = false; }

 private:
  bool known_ = false;
  Size size_{};
  std::vector<uint8_t> pixels_;
  std::vector<uint32_t> palette_;
};

// The rows of `rects` (in a picture `width` wide) as spans of output rows 0 to `height`: each row's
// columns covered by one of them.
std::vector<Span> painted_rows(const std::vector<Rect>& rects, int width, int height);

// Output rows with their spans as at most `most` rectangles covering all of them: runs of rows
// with a span become their bounding rectangles, and the closest runs are joined until few enough.
std::vector<Rect> bands(const std::vector<Span>& rows, std::size_t most);

}  // namespace plat
