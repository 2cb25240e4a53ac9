// scaler: the column and row maps, each source row looked up once, row copies and blends at the seams.
#include "scaler.h"

#include <algorithm>
#include <cstring>

namespace plat {

namespace {

constexpr int64_t kWeightOne = 256;
constexpr std::size_t kMostBands = 8;  // the rectangles a draw reports at most

// Nearest-neighbour sampling: the source pixel whose span holds the centre of stage pixel `i`.
int nearest_source(int64_t i, int source, int stage) {
  return static_cast<int>((2 * i + 1) * source / (2 * static_cast<int64_t>(stage)));
}

// `a` and `b` blended by `w` / 256, each 8-bit component on its own: a × (256 − w) + b × w + 128
// stays below 65536, so the loop runs in 16-bit lanes.
void blend_bytes(const uint8_t* a, const uint8_t* b, unsigned w, uint8_t* out, std::size_t n) {
  const auto v = static_cast<uint16_t>(kWeightOne - w);
  const auto u = static_cast<uint16_t>(w);
  for (std::size_t i = 0; i < n; ++i)
    out[i] = static_cast<uint8_t>(static_cast<uint16_t>(a[i] * v + b[i] * u + 128) >> 8);
}

// The same for one pixel, two components at a time in the 16-bit halves of a 32-bit word.
uint32_t blend_pixel(uint32_t a, uint32_t b, unsigned w) {
  constexpr uint32_t kLanes = 0x00FF00FFu;
  constexpr uint32_t kHalf = 0x00800080u;
  const uint32_t v = static_cast<uint32_t>(kWeightOne) - w;
  const uint32_t low = ((a & kLanes) * v + (b & kLanes) * w + kHalf) >> 8 & kLanes;
  const uint32_t high = ((a >> 8 & kLanes) * v + (b >> 8 & kLanes) * w + kHalf) & ~kLanes;
  return low | high;
}

}  // namespace

std::vector<Tap> axis_taps(int source, int stage, int dest) {
  std::vector<Tap> taps(static_cast<std::size_t>(std::max(0, dest)));
  if (source <= 0 || stage <= 0) return taps;
  const int64_t twice_dest = 2 * static_cast<int64_t>(dest);
  for (int x = 0; x < dest; ++x) {
    // The sample's place in the stage, (x + 0.5) × stage / dest − 0.5, is num / (2 × dest).
    const int64_t num = (2 * static_cast<int64_t>(x) + 1) * stage - dest;
    Tap& t = taps[static_cast<std::size_t>(x)];
    const int64_t i = num <= 0 ? 0 : num / twice_dest;
    if (num <= 0 || i >= stage - 1) {  // clamped at the edges
      t.from = static_cast<uint16_t>(nearest_source(num <= 0 ? 0 : stage - 1, source, stage));
      continue;
    }
    const int a = nearest_source(i, source, stage);
    const int b = nearest_source(i + 1, source, stage);
    const int64_t w = ((num % twice_dest) * kWeightOne + dest) / twice_dest;  // the fraction, rounded
    if (a == b || w == 0) {
      t.from = static_cast<uint16_t>(a);
    } else if (w == kWeightOne) {
      t.from = static_cast<uint16_t>(b);
    } else {
      t = {static_cast<uint16_t>(a), static_cast<uint16_t>(w)};
    }
  }
  return taps;
}

Size scaling_stage(Scaling scaling, Size source, Size dest) {
  switch (scaling) {
    case Scaling::integer:
      return dest;
    case Scaling::smooth:
      return source;
    case Scaling::sharp:
      break;
  }
  return integer_stage(source, dest);
}

std::vector<uint32_t> smooth_image(const uint32_t* source, Size size, Size dest) {
  std::vector<uint32_t> out(static_cast<std::size_t>(std::max(0, dest.w)) *
                            static_cast<std::size_t>(std::max(0, dest.h)));
  if (source == nullptr || size.w <= 0 || size.h <= 0) return out;
  const std::vector<Tap> across = axis_taps(size.w, size.w, dest.w);
  const std::vector<Tap> down = axis_taps(size.h, size.h, dest.h);
  const auto at = [&](int row, const Tap& c) {
    const uint32_t* r = source + static_cast<std::ptrdiff_t>(row) * size.w;
    return c.weight == 0 ? r[c.from] : blend_pixel(r[c.from], r[c.from + 1u], c.weight);
  };
  uint32_t* o = out.data();
  for (const Tap& r : down)
    for (const Tap& c : across) {
      const uint32_t upper = at(r.from, c);
      *o++ = r.weight == 0 ? upper : blend_pixel(upper, at(r.from + 1, c), r.weight);
    }
  return out;
}

void Scaler::prepare(const Key& key) {
  const Size stage = scaling_stage(key.scaling, key.source, key.dest);
  columns_ = axis_taps(key.source.w, stage.w, key.dest.w);
  rows_ = axis_taps(key.source.h, stage.h, key.dest.h);
  sources_.clear();
  seams_.clear();
  for (std::size_t x = 0; x < columns_.size(); ++x) {
    sources_.push_back(columns_[x].from);
    if (columns_[x].weight != 0) seams_.push_back(static_cast<int>(x));
  }
  reach_.assign(static_cast<std::size_t>(key.source.w), Span{});
  for (std::size_t x = 0; x < columns_.size(); ++x) {
    const Tap t = columns_[x];
    const Span here{static_cast<int>(x), static_cast<int>(x) + 1};
    reach_[t.from] = reach_[t.from].joined(here);
    if (t.weight != 0) reach_[t.from + 1u] = reach_[t.from + 1u].joined(here);
  }
  for (Row& r : held_) {
    r.looked.resize(static_cast<std::size_t>(key.source.w));
    r.pixels.resize(static_cast<std::size_t>(key.dest.w));
  }
  key_ = key;
  prepared_ = true;
}

Span Scaler::reach(Span source) const {
  if (source.empty()) return {};
  return reach_[static_cast<std::size_t>(source.first)].joined(reach_[static_cast<std::size_t>(source.last - 1)]);
}

const uint32_t* Scaler::scaled_row(const IndexedFrame& frame, int row, Span span) {
  Row* r = nullptr;
  for (Row& h : held_)
    if (h.source == row) r = &h;
  if (r == nullptr) {
    // Rows are asked for in order, so the one with the lower source row is done with.
    r = held_[0].source < held_[1].source ? &held_[0] : &held_[1];
    const uint8_t* src = frame.pixels + static_cast<std::ptrdiff_t>(row) * frame.width;
    for (std::size_t x = 0; x < r->looked.size(); ++x) r->looked[x] = frame.palette[src[x]];
    r->source = row;
    r->valid = {};
  }
  // The columns asked for that it does not hold yet, on either side of those it does.
  const Span want = r->valid.joined(span);
  // Each column's source pixel, then the blends at the seams among them.
  const auto fill = [&](int from, int to) {
    const uint32_t* __restrict looked = r->looked.data();
    uint32_t* __restrict out = r->pixels.data();
    const uint16_t* __restrict source = sources_.data();
    for (int x = from; x < to; ++x) out[x] = looked[source[x]];
    for (auto s = std::lower_bound(seams_.begin(), seams_.end(), from); s != seams_.end() && *s < to; ++s) {
      const Tap t = columns_[static_cast<std::size_t>(*s)];
      out[*s] = blend_pixel(looked[t.from], looked[t.from + 1u], t.weight);
    }
  };
  if (r->valid.empty()) {
    fill(want.first, want.last);
  } else {
    fill(want.first, r->valid.first);
    fill(r->valid.last, want.last);
  }
  r->valid = want;
  return r->pixels.data();
}

std::vector<Rect> Scaler::draw(const IndexedFrame& frame, Scaling scaling, Size dest, uint32_t* out,
                               std::ptrdiff_t pitch, const Damage& damage) {
  if (frame.pixels == nullptr || frame.palette == nullptr || frame.width <= 0 || frame.height <= 0 || dest.w <= 0 ||
      dest.h <= 0)
    return {};
  const Key key{{frame.width, frame.height}, dest, scaling};
  if (!prepared_ || !(key == key_)) prepare(key);
  for (Row& r : held_) r.source = -1;  // a new frame
  const bool all = damage.all || damage.rows.size() != static_cast<std::size_t>(frame.height);
  const std::vector<Span> painted = all ? std::vector<Span>{} : painted_rows(damage.painted, dest.w, dest.h);
  std::vector<Span> drawn(rows_.size());
  auto* line = reinterpret_cast<uint8_t*>(out);
  for (std::size_t y = 0; y < rows_.size(); ++y, line += pitch) {
    const Tap t = rows_[y];
    Span span{0, dest.w};
    if (!all) {
      span = reach(damage.rows[t.from]).joined(painted[y]);
      if (t.weight != 0) span = span.joined(reach(damage.rows[t.from + 1u]));
      if (span.empty()) continue;
    }
    const std::size_t offset = static_cast<std::size_t>(span.first) * sizeof(uint32_t);
    const std::size_t bytes = static_cast<std::size_t>(span.last - span.first) * sizeof(uint32_t);
    const auto* a = reinterpret_cast<const uint8_t*>(scaled_row(frame, t.from, span));
    if (t.weight == 0) {
      std::memcpy(line + offset, a + offset, bytes);
    } else {
      const auto* b = reinterpret_cast<const uint8_t*>(scaled_row(frame, t.from + 1, span));
      blend_bytes(a + offset, b + offset, t.weight, line + offset, bytes);
    }
    drawn[y] = span;
  }
  return bands(drawn, kMostBands);
}

}  // namespace plat
