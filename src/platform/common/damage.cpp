// damage: frames compared row by row, painted rectangles as rows, changed rows as a few rectangles.
#include "damage.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace plat {

// Each row is compared with the stored copy and trimmed from both ends, so its span runs from the
// first changed column to one past the last. Changes at columns 3 and 10 alone give {3, 11}, with
// the equal columns between them included.
Damage FrameMemory::compare(const IndexedFrame& frame) {
  Damage d;
  const Size size{frame.width, frame.height};
  const auto count = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
  const bool same = known_ && size == size_ && frame.palette != nullptr &&
                    std::memcmp(palette_.data(), frame.palette, palette_.size() * sizeof(uint32_t)) == 0;
  // On a mismatch the result keeps its default all = true and rows stays empty, so a caller must
  // test all before indexing rows.
  if (same) {
    d.all = false;
    d.rows.resize(static_cast<std::size_t>(frame.height));
    const auto w = static_cast<std::size_t>(frame.width);
    for (std::size_t y = 0; y < d.rows.size(); ++y) {
      const uint8_t* a = frame.pixels + y * w;
      const uint8_t* b = pixels_.data() + y * w;
      if (std::memcmp(a, b, w) == 0) continue;
      std::size_t first = 0;
      while (a[first] == b[first]) ++first;
      std::size_t last = w;
      while (a[last - 1] == b[last - 1]) --last;
      d.rows[y] = {static_cast<int>(first), static_cast<int>(last)};
    }
  }
  // The copy is made only after the comparison, which still needed the previous pixels.
  size_ = size;
  pixels_.assign(frame.pixels, frame.pixels + count);
  palette_.assign(frame.palette, frame.palette + 256);
  known_ = true;
  return d;
}

std::vector<Span> painted_rows(const std::vector<Rect>& rects, int width, int height) {
  std::vector<Span> rows(static_cast<std::size_t>(std::max(0, height)));
  for (const Rect& r : rects) {
    // Clipped to the picture: x = -5 with w = 8 becomes {0, 3}.
    const Span s{std::max(0, r.x), std::min(width, r.x + r.w)};
    if (s.empty()) continue;
    for (int y = std::max(0, r.y); y < std::min(height, r.y + r.h); ++y)
      rows[static_cast<std::size_t>(y)] = rows[static_cast<std::size_t>(y)].joined(s);
  }
  return rows;
}

std::vector<Rect> bands(const std::vector<Span>& rows, std::size_t most) {
  std::vector<Rect> out;
  for (std::size_t y = 0; y < rows.size(); ++y) {
    const Span s = rows[y];
    if (s.empty()) continue;
    const int row = static_cast<int>(y);
    if (!out.empty() && out.back().y + out.back().h == row) {
      Rect& b = out.back();
      // The right edge is taken before b.x moves, because b.w counts from the old left edge.
      const int right = std::max(b.x + b.w, s.last);
      b.x = std::min(b.x, s.first);
      b.w = right - b.x;
      ++b.h;
    } else {
      out.push_back({s.first, row, s.last - s.first, 1});
    }
  }
  // One band always remains allowed, even when most is 0. Each pass removes one, so the loop ends.
  while (out.size() > std::max<std::size_t>(1, most)) {
    // The two neighbouring bands with the fewest rows between them become one.
    std::size_t at = 0;
    int gap = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
      const int g = out[i + 1].y - (out[i].y + out[i].h);
      if (g < gap) {
        gap = g;
        at = i;
      }
    }
    const Rect a = out[at];
    const Rect b = out[at + 1];
    const int left = std::min(a.x, b.x);
    const int right = std::max(a.x + a.w, b.x + b.w);
    // The height also takes in the rows between: y 2, h 2 joined with y 7, h 1 gives y 2, h 6.
    out[at] = {left, a.y, right - left, b.y + b.h - a.y};
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(at) + 1);
  }
  return out;
}

}  // namespace plat
