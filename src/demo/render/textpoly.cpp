// render: the textured, depth-tested triangle fill, drawn in vertical spans one column at a time.
#include <algorithm>
#include <array>
#include <cstdint>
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

// The values a triangle corner carries apart from its column.
struct Corner {
  int16_t y, u, v, z;
};

struct Vertex {
  int16_t x;
  Corner at;
};

// Truncating division by a divisor that serves many quotients. The divisors the page can give
// (1 to 1024) multiply by a rounded-up reciprocal instead, exact for every dividend of up to
// 2^23 in magnitude (the error stays below 2^-39 of the dividend times the divisor); any other
// divisor divides for real.
constexpr int kReciprocalShift = 39;
constexpr int kTableDivisors = 1024;

constexpr std::array<uint64_t, kTableDivisors + 1> make_reciprocals() {
  std::array<uint64_t, kTableDivisors + 1> r{};
  for (uint64_t d = 1; d <= kTableDivisors; ++d) r[d] = ((uint64_t{1} << kReciprocalShift) + d - 1) / d;
  return r;
}
constexpr auto kReciprocals = make_reciprocals();

class Divisor {
 public:
  explicit Divisor(int32_t d) : d_(d), m_(d >= 1 && d <= kTableDivisors ? kReciprocals[d] : 0) {}

  int32_t operator()(int32_t x) const {
    if (m_ == 0) return x / d_;
    const uint64_t magnitude = x < 0 ? uint64_t{0} - static_cast<uint64_t>(x) : static_cast<uint64_t>(x);
    const auto q = static_cast<int32_t>((magnitude * m_) >> kReciprocalShift);
    return x < 0 ? -q : q;
  }

 private:
  int32_t d_;
  uint64_t m_;
};

// (d * t) / n: the product keeps its low 16 bits, the division truncates toward zero.
int16_t scaled(int16_t d, int16_t t, const Divisor& n) { return s16(n(mul16(d, t))); }

// The value t / n of the way from base to target, in the fill's 16-bit arithmetic.
int16_t towards(int16_t base, int16_t target, int16_t t, const Divisor& n) {
  return add16(base, scaled(sub16(target, base), t, n));
}

// The interpolated values at one end of a span.
struct Ends {
  int16_t u, v, z;
};

Ends towards(const Corner& base, const Corner& target, int16_t t, const Divisor& n) {
  return {towards(base.u, target.u, t, n), towards(base.v, target.v, t, n),
          towards(base.z, target.z, t, n)};
}

// The 8.8 step over a span: the 16-bit difference times 256, divided by len in 32 bits.
uint16_t increment(int16_t beg, int16_t end, const Divisor& len) {
  return u16(len(int32_t{sub16(end, beg)} * 256));
}

// One span, already clipped to the page: `count` pixels down from page offset `off`,
// with the 8.8 accumulators standing at `cnt` (u, v, z) at its first pixel.
struct Span {
  uint32_t off;
  int count;
  int16_t begu, begv, begz;
  uint16_t ucnt, vcnt, zcnt;
  uint16_t uinc, vinc, zinc;
};

void draw_span(Span s, uint16_t* zbuf) {
  const uint8_t* texture = plasma;
  uint8_t* page = page2;
  for (int i = 0; i < s.count; ++i, s.off += kScreenWidth) {
    const uint16_t nuvz = u16(sar16(s16(s.zcnt), 8) + s.begz);
    uint16_t& word = zbuf[s.off & kZMask];
    if (nuvz < word) {
      word = nuvz;
      const int32_t textx = sar16(s16(s.ucnt), 8) + s.begu;
      const int32_t texty = sar16(s16(s.vcnt), 8) + s.begv;
      const uint8_t col = texture[u16(texty * 256 + textx)];
      if (col != 0) page[s.off] = col;
    }
    s.ucnt = u16(s.ucnt + s.uinc);
    s.vcnt = u16(s.vcnt + s.vinc);
    s.zcnt = u16(s.zcnt + s.zinc);
  }
}

// Accumulator value after `steps` additions of `inc`, wrapping like the additions would.
uint16_t skipped(uint32_t steps, uint16_t inc) { return u16(static_cast<int32_t>(steps * inc)); }

// Column x, t / n of the way from the base corner towards point 4 (the long edge, the span's
// `beg` end) and towards vertex 2 (the short edge, its `end` end).
void column(int16_t x, const Corner& base, const Corner& p4, const Corner& p2, int16_t t,
            const Divisor& n) {
  Ends beg = towards(base, p4, t, n);
  Ends end = towards(base, p2, t, n);
  int16_t hy = scaled(sub16(p4.y, base.y), t, n);  // rows relative to the base corner
  int16_t ly = scaled(sub16(p2.y, base.y), t, n);
  if (hy > ly) {
    std::swap(hy, ly);
    std::swap(beg, end);
  }
  // Rows base.y + hy to base.y + ly; len is at least 1.
  const int32_t len = int32_t{ly} + 1 - hy;
  const int32_t top = int32_t{base.y} + hy;
  const int32_t first = std::max<int32_t>(top, 0);
  const int32_t last = std::min<int32_t>(top + len - 1, kLastRow);
  if (first > last) return;

  Span s{};
  s.off = static_cast<uint32_t>(first * kScreenWidth + x);
  s.count = static_cast<int>(last - first + 1);
  s.begu = beg.u;
  s.begv = beg.v;
  s.begz = beg.z;
  const Divisor per_row(len);
  s.uinc = increment(beg.u, end.u, per_row);
  s.vinc = increment(beg.v, end.v, per_row);
  s.zinc = increment(beg.z, end.z, per_row);
  const auto above = static_cast<uint32_t>(first - top);  // rows cut off above the page
  s.ucnt = skipped(above, s.uinc);
  s.vcnt = skipped(above, s.vinc);
  s.zcnt = skipped(above, s.zinc);
  draw_span(s, x > kLastLeftColumn ? zbuffer2 : zbuffer1);
}

// Columns from..to that lie on the page; `weight` gives t for a column.
template <typename Weight>
void columns(int16_t from, int16_t to, const Corner& base, const Corner& p4, const Corner& p2,
             int16_t n, Weight weight) {
  if (n == 0) return;  // only a part wider than 65535 columns gets here; nothing sensible to draw
  const int lo = std::max<int>(from, 0);
  const int hi = std::min<int>(to, kLastColumn);
  const Divisor per_column(n);
  for (int x = lo; x <= hi; ++x) column(s16(x), base, p4, p2, weight(s16(x)), per_column);
}

}  // namespace

void textpoly(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3,
              int16_t u1, int16_t v1, int16_t u2, int16_t v2, int16_t u3, int16_t v3,
              int16_t z1, int16_t z2, int16_t z3) {
  Vertex a{x1, {y1, u1, v1, z1}};
  Vertex b{x2, {y2, u2, v2, z2}};
  Vertex c{x3, {y3, u3, v3, z3}};
  // The order of these exchanges decides which of several equal-x vertices comes first.
  if (b.x < c.x && b.x < a.x) std::swap(a, b);
  if (c.x < b.x && c.x < a.x) std::swap(a, c);
  if (c.x < b.x) std::swap(b, c);
  if (c.x < a.x) std::swap(a, c);
  if (c.x <= a.x) return;

  // Point 4: the long edge a-c in column b.x.
  const int16_t t = sub16(b.x, a.x);
  const Divisor n(sub16(c.x, a.x));
  const int16_t y4 = towards(a.at.y, c.at.y, t, n);
  const Ends p4 = towards(a.at, c.at, t, n);
  textleftpoly(a.x, a.at.y, b.x, b.at.y, y4, a.at.u, a.at.v, b.at.u, b.at.v, p4.u, p4.v,
               a.at.z, b.at.z, p4.z);
  textrightpoly(c.x, c.at.y, b.x, b.at.y, y4, c.at.u, c.at.v, b.at.u, b.at.v, p4.u, p4.v,
                p4.z, b.at.z, c.at.z);
}

void textleftpoly(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t y4, int16_t u1,
                  int16_t v1, int16_t u2, int16_t v2, int16_t u4, int16_t v4, int16_t z1,
                  int16_t z2, int16_t z4) {
  const Corner base{y1, u1, v1, z1}, p4{y4, u4, v4, z4}, p2{y2, u2, v2, z2};
  // Starts exactly at vertex 1, reaches (n - 1) / n of the way in column x2.
  columns(x1, x2, base, p4, p2, add16(sub16(x2, x1), 1),
          [x1](int16_t x) { return sub16(x, x1); });
}

void textrightpoly(int16_t x3, int16_t y3, int16_t x2, int16_t y2, int16_t y4, int16_t u3,
                   int16_t v3, int16_t u2, int16_t v2, int16_t u4, int16_t v4, int16_t z4,
                   int16_t z2, int16_t z3) {
  const Corner base{y3, u3, v3, z3}, p4{y4, u4, v4, z4}, p2{y2, u2, v2, z2};
  // Exactly at vertex 2 and point 4 in column x2, 1 / n of the way from vertex 3 in column x3.
  columns(x2, x3, base, p4, p2, add16(sub16(x3, x2), 1),
          [x3](int16_t x) { return add16(sub16(x3, x), 1); });
}

}  // namespace demo
