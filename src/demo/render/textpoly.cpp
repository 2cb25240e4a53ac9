// render: the textured, depth-tested triangle fill, drawn in vertical spans one column at a time.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "../dbuffer.h"
#include "../render.h"
#include "../wrap16.h"
#include "divide.h"

namespace demo {

namespace {

constexpr int kLastColumn = kScreenWidth - 1;
constexpr int kLastRow = kScreenHeight - 1;
constexpr int kLastLeftColumn = 159;  // columns up to here test zbuffer1, the rest zbuffer2
constexpr uint32_t kZMask = kZWords - 1;

// The values a triangle corner carries apart from its column.
struct Corner {
  int16_t y, u, v, z;
};

struct Vertex {
  int16_t x;
  Corner at;
};

// (d * t) / n: the product keeps its low 16 bits, the division truncates toward zero.
inline int16_t scaled(int16_t d, int16_t t, const ColumnDivisor& n) { return n.divide(mul16(d, t)); }

// The value t / n of the way from base to target, in the fill's 16-bit arithmetic.
inline int16_t towards(int16_t base, int16_t target, int16_t t, const ColumnDivisor& n) {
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
inline Column column_at(const Corner& base, const Corner& p4, const Corner& p2, int16_t t, const ColumnDivisor& n) {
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
inline uint16_t increment(int16_t beg, int16_t end, const SpanDivisor& len) { return len.step(sub16(end, beg)); }

// The pixels of one span, row by row, with its 8.8 accumulators.
struct SpanRows {
  uint16_t* zbuf;
  const uint8_t* texture;
  uint8_t* page;
  int32_t begz;
  uint16_t texbase;  // texel offset of (begu, begv)
  uint16_t uinc, vinc, zinc;
  uint16_t ucnt, vcnt, zcnt;

  // The pixel at page offset off. Depth test first; a passing pixel stores its depth even when
  // its texel is the transparent 0. The texel offset 256 texty + textx is
  // 256 (vcnt >> 8) + (ucnt >> 8) + texbase, and 256 (vcnt >> 8) is vcnt without its low byte.
  void pixel(std::size_t off) {
    const auto nuvz = u16(sar16(s16(zcnt), 8) + begz);
    uint16_t& word = zbuf[off & kZMask];
    if (nuvz < word) {
      word = nuvz;
      const uint8_t col = texture[u16((vcnt & 0xFF00) + sar16(s16(ucnt), 8) + texbase)];
      if (col != 0) {
        page[off] = col;
      }
    }
    ucnt = u16(ucnt + uinc);
    vcnt = u16(vcnt + vinc);
    zcnt = u16(zcnt + zinc);
  }
};

// The rows of a span in column x, its accumulators at 0.
inline SpanRows span_rows(int x, int16_t begu, int16_t begv, int16_t begz, uint16_t uinc, uint16_t vinc,
                          uint16_t zinc) {
  uint16_t* const zbuf = x > kLastLeftColumn ? zbuffer2 : zbuffer1;
  return {zbuf, plasma, page2, begz, u16(begv * 256 + begu), uinc, vinc, zinc, 0, 0, 0};
}

// A column known to lie on the page, given as the lanes of QuotientSteps (u, v, z and the row
// towards point 4, then the same towards vertex 2), drawn with the fill's own wraps and order.
inline void page_column(int16_t x, int16_t base_y, Lanes c) {
  if (s16(c[3]) > s16(c[7])) {
    c = halves_swapped(c);  // run down the page
  }
  const Lanes diff = halves_swapped(c) - c;  // end - beg; lane 3 is ly - hy
  const int32_t len = int32_t{diff[3]} + 1;
  const SpanDivisor per_row = SpanDivisor::on_page(len);
  const uint16_t uinc = per_row.step(s16(diff[0]));
  const uint16_t vinc = per_row.step(s16(diff[1]));
  const uint16_t zinc = per_row.step(s16(diff[2]));
  SpanRows rows = span_rows(x, s16(c[0]), s16(c[1]), s16(c[2]), uinc, vinc, zinc);
  // An odd row first, then two rows a turn: half the loop's branches on these short spans.
  const auto top = static_cast<std::size_t>(kScreenWidth * (base_y + s16(c[3])) + x);
  const std::size_t stop = top + static_cast<std::size_t>(kScreenWidth * len);
  std::size_t off = top;
  if (len & 1) {
    rows.pixel(off);
    off += kScreenWidth;
  }
  for (; off < stop; off += 2 * kScreenWidth) {
    rows.pixel(off);
    rows.pixel(off + kScreenWidth);
  }
}

// Accumulator value after `steps` additions of `inc`, wrapping like the additions would.
inline uint16_t skipped(uint32_t steps, uint16_t inc) { return u16(static_cast<int32_t>(steps * inc)); }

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
  const SpanDivisor per_row = SpanDivisor::of(len);
  const uint16_t uinc = increment(c.begu, c.endu, per_row);
  const uint16_t vinc = increment(c.begv, c.endv, per_row);
  const uint16_t zinc = increment(c.begz, c.endz, per_row);
  const auto above = static_cast<uint32_t>(first - top);
  SpanRows rows = span_rows(x, c.begu, c.begv, c.begz, uinc, vinc, zinc);
  rows.ucnt = skipped(above, uinc);
  rows.vcnt = skipped(above, vinc);
  rows.zcnt = skipped(above, zinc);
  const auto off = static_cast<std::size_t>(kScreenWidth * first + x);
  for (int32_t row = first; row <= last; ++row) {
    rows.pixel(off + static_cast<std::size_t>(kScreenWidth * (row - first)));
  }
}

bool column_on_page(int32_t x) { return x >= 0 && x <= kLastColumn; }
bool row_on_page(int32_t y) { return y >= 0 && y <= kLastRow; }

// The lanes of a part for QuotientSteps: the base corner's u, v, z and row 0 twice, and the
// differences towards point 4 (u, v, z, row), then towards vertex 2, wrapped like sub16.
struct PartLanes {
  Lanes origin, d;
};

PartLanes part_lanes(const Corner& base, const Corner& p4, const Corner& p2) {
  const Lanes origin{u16(base.u), u16(base.v), u16(base.z), 0, u16(base.u), u16(base.v), u16(base.z), 0};
  const Lanes target{u16(p4.u), u16(p4.v), u16(p4.z), u16(sub16(p4.y, base.y)),
                     u16(p2.u), u16(p2.v), u16(p2.z), u16(sub16(p2.y, base.y))};
  return {origin, target - origin};
}

// True when the part's columns and the rows of its base corner, vertex 2 and point 4 lie on
// the page; every span then lies between those rows as long as no row product wraps.
bool corners_on_page(int16_t from, int16_t to, const Corner& base, const Corner& p4, const Corner& p2, int16_t n) {
  return column_on_page(from) && column_on_page(to) && row_on_page(base.y) && row_on_page(p2.y) && row_on_page(p4.y) &&
         n > 0;
}

// Columns from..to of a part on the page whose products all fit in 16 bits, the weight t
// counting down from n (kDown) or up from 0: its values step from column to column without a
// division.
template <bool kDown>
inline void page_part(int16_t from, int16_t to, int16_t base_y, const PartLanes& lanes, int16_t n) {
  QuotientSteps columns(lanes.origin, lanes.d, n, kDown);
  for (int16_t x = from; x <= to; ++x) {
    page_column(x, base_y, columns.values());
    if constexpr (kDown) {
      columns.down();
    } else {
      columns.up();
    }
  }
}

// Columns from..to, the weight t counting down from n in column `from` (kDown) or up from 0.
// Input the scenes give takes the stepped path; anything else is clipped to the page's columns
// and rows, so it costs no more than a triangle that fills the page.
template <bool kDown>
void part(int16_t from, int16_t to, const Corner& base, const Corner& p4, const Corner& p2, int16_t n) {
  if (corners_on_page(from, to, base, p4, p2, n)) {
    const PartLanes lanes = part_lanes(base, p4, p2);
    if (QuotientSteps::applies(lanes.d, n)) {
      page_part<kDown>(from, to, base.y, lanes, n);
      return;
    }
  }
  if (n == 0) {
    return;  // only a part 65536 columns wide gets here; nothing sensible to draw
  }
  const ColumnDivisor per_column(n);
  const int lo = std::max<int>(from, 0);
  const int hi = std::min<int>(to, kLastColumn);
  for (int x = lo; x <= hi; ++x) {
    // Wraps like the 16-bit weights x3 + 1 - x and x - x1.
    const auto weight = kDown ? s16(n - (x - from)) : s16(x - from);
    clipped_column(s16(x), base.y, column_at(base, p4, p2, weight, per_column));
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
  const int16_t t = sub16(b.x, a.x);
  const ColumnDivisor n(sub16(c.x, a.x));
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
  part<false>(x1, x2, base, p4, p2, add16(sub16(x2, x1), 1));
}

void textrightpoly(int16_t x3, int16_t y3, int16_t x2, int16_t y2, int16_t y4, int16_t u3, int16_t v3, int16_t u2,
                   int16_t v2, int16_t u4, int16_t v4, int16_t z4, int16_t z2, int16_t z3) {
  const Corner base{y3, u3, v3, z3}, p4{y4, u4, v4, z4}, p2{y2, u2, v2, z2};
  // Exactly at vertex 2 and point 4 in column x2, 1 / n of the way from vertex 3 in column x3.
  part<true>(x2, x3, base, p4, p2, add16(sub16(x3, x2), 1));
}

}  // namespace demo
