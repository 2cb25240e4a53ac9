// render: the textured, depth-tested triangle fill, drawn in vertical spans one column at a time.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "../dbuffer.h"
#include "../render.h"
#include "../wrap16.h"

namespace demo {

namespace {

constexpr int kLastColumn = kScreenWidth - 1;
constexpr int kLastRow = kScreenHeight - 1;
constexpr int kLastLeftColumn = 159;  // columns up to here test zbuffer1, the rest zbuffer2
constexpr uint32_t kZMask = kZWords - 1;
constexpr int32_t kMaxProduct = 32767;

// The values a triangle corner carries apart from its column.
struct Corner {
  int16_t y, u, v, z;
};

struct Vertex {
  int16_t x;
  Corner at;
};

// (d * t) / n: the product keeps its low 16 bits, the division truncates toward zero.
inline int16_t scaled(int16_t d, int16_t t, int16_t n) { return s16(mul16(d, t) / n); }

// The value t / n of the way from base to target, in the fill's 16-bit arithmetic.
inline int16_t towards(int16_t base, int16_t target, int16_t t, int16_t n) {
  return add16(base, scaled(sub16(target, base), t, n));
}

// One column's span: rows base + hy to base + ly (hy <= ly), the values at both ends.
struct Column {
  int16_t hy, ly;
  int16_t begu, begv, begz;
  int16_t endu, endv, endz;
};

// Column t / n of the way from the base corner towards point 4 (the long edge, the `beg` end)
// and towards vertex 2 (the short edge, the `end` end), its ends exchanged to run down the page.
inline Column column_at(const Corner& base, const Corner& p4, const Corner& p2, int16_t t, int16_t n) {
  Column c{scaled(sub16(p4.y, base.y), t, n), scaled(sub16(p2.y, base.y), t, n), towards(base.u, p4.u, t, n),
           towards(base.v, p4.v, t, n),       towards(base.z, p4.z, t, n),       towards(base.u, p2.u, t, n),
           towards(base.v, p2.v, t, n),       towards(base.z, p2.z, t, n)};
  if (c.hy > c.ly) {
    std::swap(c.hy, c.ly);
    std::swap(c.begu, c.endu);
    std::swap(c.begv, c.endv);
    std::swap(c.begz, c.endz);
  }
  return c;
}

// The 8.8 step over a span: the 16-bit difference times 256, divided by len in 32 bits.
inline uint16_t increment(int16_t beg, int16_t end, int32_t len) { return u16((int32_t{sub16(end, beg)} * 256) / len); }

// The pixels of one span at page offsets off, off + 320, ... below `stop`; the 8.8
// accumulators start at cnt. Depth test first; a passing pixel stores its depth even when its
// texel is the transparent 0.
inline void draw_span(uint32_t off, uint32_t stop, int16_t x, const Column& c, uint16_t ucnt, uint16_t vcnt,
                      uint16_t zcnt, uint16_t uinc, uint16_t vinc, uint16_t zinc) {
  uint16_t* const zbuf = x > kLastLeftColumn ? zbuffer2 : zbuffer1;
  const uint8_t* const texture = plasma;
  uint8_t* const page = page2;
  for (; off < stop; off += kScreenWidth) {
    const auto nuvz = u16(sar16(s16(zcnt), 8) + c.begz);
    uint16_t& word = zbuf[off & kZMask];
    if (nuvz < word) {
      word = nuvz;
      const int32_t textx = sar16(s16(ucnt), 8) + c.begu;
      const int32_t texty = sar16(s16(vcnt), 8) + c.begv;
      const uint8_t col = texture[u16(texty * 256 + textx)];
      if (col != 0) {
        page[off] = col;
      }
    }
    ucnt = u16(ucnt + uinc);
    vcnt = u16(vcnt + vinc);
    zcnt = u16(zcnt + zinc);
  }
}

// Accumulator value after `steps` additions of `inc`, wrapping like the additions would.
inline uint16_t skipped(uint32_t steps, uint16_t inc) { return u16(static_cast<int32_t>(steps * inc)); }

// A column known to lie on the page, drawn exactly as the rules say.
inline void page_column(int16_t x, int16_t base_y, const Column& c) {
  const int32_t len = int32_t{c.ly} + 1 - c.hy;
  const auto top = static_cast<uint32_t>(kScreenWidth * (base_y + c.hy) + x);
  draw_span(top, top + static_cast<uint32_t>(kScreenWidth * len), x, c, 0, 0, 0, increment(c.begu, c.endu, len),
            increment(c.begv, c.endv, len), increment(c.begz, c.endz, len));
}

// Any other column: the same values, but only its rows on the page are visited, the
// accumulators moved on over the rows cut off above.
inline void clipped_column(int16_t x, int16_t base_y, const Column& c) {
  const int32_t len = int32_t{c.ly} + 1 - c.hy;
  const int32_t top = int32_t{base_y} + c.hy;
  const int32_t first = std::max<int32_t>(top, 0);
  const int32_t last = std::min<int32_t>(top + len - 1, kLastRow);
  if (first > last) {
    return;
  }
  const uint16_t uinc = increment(c.begu, c.endu, len);
  const uint16_t vinc = increment(c.begv, c.endv, len);
  const uint16_t zinc = increment(c.begz, c.endz, len);
  const auto above = static_cast<uint32_t>(first - top);
  const auto off = static_cast<uint32_t>(kScreenWidth * first + x);
  draw_span(off, off + static_cast<uint32_t>(kScreenWidth * (last - first + 1)), x, c, skipped(above, uinc),
            skipped(above, vinc), skipped(above, zinc), uinc, vinc, zinc);
}

bool column_on_page(int32_t x) { return x >= 0 && x <= kLastColumn; }
bool row_on_page(int32_t y) { return y >= 0 && y <= kLastRow; }

// True when every span of a part stays on the page: its columns and the rows of its base
// corner, vertex 2 and point 4 lie on it, and no row product (a row difference times a column
// weight of at most n) wraps. Each span then lies between those rows.
bool part_on_page(int16_t from, int16_t to, int16_t base_y, int16_t y2, int16_t y4, int16_t n) {
  return column_on_page(from) && column_on_page(to) && row_on_page(base_y) && row_on_page(y2) && row_on_page(y4) &&
         n > 0 && std::abs(y2 - base_y) * n <= kMaxProduct && std::abs(y4 - base_y) * n <= kMaxProduct;
}

// Columns from..to; `weight` gives the column's t. Input the scenes give takes the exact path;
// anything else is clipped to the page's columns and rows, so it costs no more than a triangle
// that fills the page.
template <typename Weight>
void part(int16_t from, int16_t to, const Corner& base, const Corner& p4, const Corner& p2, int16_t n, Weight weight) {
  if (part_on_page(from, to, base.y, p2.y, p4.y, n)) {
    for (int16_t x = from; x <= to; ++x) {
      page_column(x, base.y, column_at(base, p4, p2, weight(x), n));
    }
    return;
  }
  if (n == 0) {
    return;  // only a part 65536 columns wide gets here; nothing sensible to draw
  }
  const int lo = std::max<int>(from, 0);
  const int hi = std::min<int>(to, kLastColumn);
  for (int x = lo; x <= hi; ++x) {
    clipped_column(s16(x), base.y, column_at(base, p4, p2, weight(s16(x)), n));
  }
}

}  // namespace

void textpoly(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, int16_t u1, int16_t v1,
              int16_t u2, int16_t v2, int16_t u3, int16_t v3, int16_t z1, int16_t z2, int16_t z3) {
  Vertex a{x1, {y1, u1, v1, z1}};
  Vertex b{x2, {y2, u2, v2, z2}};
  Vertex c{x3, {y3, u3, v3, z3}};
  // The order of these exchanges decides which of several equal-x vertices comes first.
  if (b.x < c.x && b.x < a.x) {
    std::swap(a, b);
  }
  if (c.x < b.x && c.x < a.x) {
    std::swap(a, c);
  }
  if (c.x < b.x) {
    std::swap(b, c);
  }
  if (c.x < a.x) {
    std::swap(a, c);
  }
  if (c.x <= a.x) {
    return;
  }

  // Point 4: the long edge a-c in column b.x.
  const int16_t t = sub16(b.x, a.x), n = sub16(c.x, a.x);
  const int16_t y4 = towards(a.at.y, c.at.y, t, n);
  const int16_t u4 = towards(a.at.u, c.at.u, t, n);
  const int16_t v4 = towards(a.at.v, c.at.v, t, n);
  const int16_t z4 = towards(a.at.z, c.at.z, t, n);
  textleftpoly(a.x, a.at.y, b.x, b.at.y, y4, a.at.u, a.at.v, b.at.u, b.at.v, u4, v4, a.at.z, b.at.z, z4);
  textrightpoly(c.x, c.at.y, b.x, b.at.y, y4, c.at.u, c.at.v, b.at.u, b.at.v, u4, v4, z4, b.at.z, c.at.z);
}

void textleftpoly(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t y4, int16_t u1, int16_t v1, int16_t u2,
                  int16_t v2, int16_t u4, int16_t v4, int16_t z1, int16_t z2, int16_t z4) {
  const Corner base{y1, u1, v1, z1}, p4{y4, u4, v4, z4}, p2{y2, u2, v2, z2};
  // Starts exactly at vertex 1, reaches (n - 1) / n of the way in column x2.
  part(x1, x2, base, p4, p2, add16(sub16(x2, x1), 1), [x1](int16_t x) { return sub16(x, x1); });
}

void textrightpoly(int16_t x3, int16_t y3, int16_t x2, int16_t y2, int16_t y4, int16_t u3, int16_t v3, int16_t u2,
                   int16_t v2, int16_t u4, int16_t v4, int16_t z4, int16_t z2, int16_t z3) {
  const Corner base{y3, u3, v3, z3}, p4{y4, u4, v4, z4}, p2{y2, u2, v2, z2};
  // Exactly at vertex 2 and point 4 in column x2, 1 / n of the way from vertex 3 in column x3.
  part(x2, x3, base, p4, p2, add16(sub16(x3, x2), 1), [x3](int16_t x) { return add16(sub16(x3, x), 1); });
}

}  // namespace demo
