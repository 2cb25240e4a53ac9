// mklogo: draws the picture scene's logo (ring, faceted star, "FLAMECUBE" lettering) as 28000 raw bytes.
//
// Usage: mklogo OUT.raw [PREVIEW.png]
//
// The picture is stored upside down: storage row 0 is the bottom of the image as the picture mesh shows
// it. Everything is laid out in "view" coordinates (x right, y down, as seen on screen) and sampled per
// stored pixel with supersampling; the averaged brightness is quantised to the sixteen levels 16k+15.

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "platform/capture/png.h"
#include "platform/io/atomic_file.h"

namespace {

constexpr int kStride = 320;        // bytes per stored row
constexpr int kBytes = 28000;       // size of the picture
constexpr int kUsedCols = 181;      // columns that may hold anything (0..180)
constexpr int kUsedRows = 88;       // rows that may hold anything (0..87)
constexpr double kViewBottom = 88;  // view y of storage row 0's lower edge
constexpr int kSuper = 8;           // samples per pixel along each axis

// ---------------------------------------------------------------- geometry

struct Vec {
  double x = 0;
  double y = 0;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, double s) { return {a.x * s, a.y * s}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }

struct Vec3 {
  double x = 0;
  double y = 0;
  double z = 0;
};

double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 normalize(Vec3 v) {
  const double n = std::sqrt(dot(v, v));
  return {v.x / n, v.y / n, v.z / n};
}

using Contour = std::vector<Vec>;

// A filled region: one or more closed contours combined with the even-odd rule (so inner contours are holes).
struct Shape {
  std::vector<Contour> contours;
  Vec lo{1e9, 1e9};
  Vec hi{-1e9, -1e9};
};

// Signed distance to a region's outline (negative inside) and the outward unit direction at that point.
struct Hit {
  double d = std::numeric_limits<double>::infinity();
  Vec g;
};

Shape make_shape(std::vector<Contour> contours) {
  Shape s{std::move(contours), {}, {}};
  s.lo = {1e9, 1e9};
  s.hi = {-1e9, -1e9};
  for (const Contour& c : s.contours) {
    for (Vec p : c) {
      s.lo = {std::min(s.lo.x, p.x), std::min(s.lo.y, p.y)};
      s.hi = {std::max(s.hi.x, p.x), std::max(s.hi.y, p.y)};
    }
  }
  return s;
}

Hit distance(const Shape& s, Vec p) {
  double best = std::numeric_limits<double>::infinity();
  Vec nearest;
  bool inside = false;
  for (const Contour& c : s.contours) {
    for (std::size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) {
      const Vec a = c[j];
      const Vec e = c[i] - a;
      const double t = std::clamp(dot(p - a, e) / dot(e, e), 0.0, 1.0);
      const Vec q = a + e * t;
      const double d2 = dot(p - q, p - q);
      if (d2 < best) {
        best = d2;
        nearest = q;
      }
      if ((a.y > p.y) != (c[i].y > p.y) && p.x < a.x + e.x * (p.y - a.y) / e.y) {
        inside = !inside;
      }
    }
  }
  Hit h;
  const double len = std::sqrt(best);
  h.d = inside ? -len : len;
  if (len > 1e-12) {
    h.g = (p - nearest) * ((inside ? -1.0 : 1.0) / len);
  }
  return h;
}

// Union of several regions: the deepest one decides, which puts the bevel creases on the mitre lines.
Hit distance(const std::vector<Shape>& parts, Vec p, double margin) {
  Hit best;
  for (const Shape& s : parts) {
    if (p.x < s.lo.x - margin || p.x > s.hi.x + margin || p.y < s.lo.y - margin || p.y > s.hi.y + margin) {
      continue;
    }
    const Hit h = distance(s, p);
    if (h.d < best.d) {
      best = h;
    }
  }
  return best;
}

double rad(double deg) { return deg * std::numbers::pi / 180.0; }

Contour ellipse(Vec c, double rx, double ry, int n) {
  Contour out;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * std::numbers::pi * i / n;
    out.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
  }
  return out;
}

// ---------------------------------------------------------------- letterforms
//
// Glyphs are drawn in font units: cap height 100, baseline at y = 0, y upwards. The face is a heavy
// display face with flared stems and beaked arm terminals; curves have thick sides and thinner tops.

constexpr double kStem = 24;  // vertical stroke weight
constexpr double kBar = 19;   // horizontal stroke weight
constexpr int kSteps = 14;    // samples along a flared edge

// How far a flared edge swells out at parameter t (0..1 along the stroke).
double flare(double t, double at_start, double at_end) {
  const double s = std::max(0.0, 1.0 - 2.2 * t);
  const double e = std::max(0.0, 2.2 * t - 1.2);
  return at_start * s * s + at_end * e * e;
}

// Vertical stem between x0 and x1 whose sides swell by fb at the foot and ft at the head.
Contour stem(double x0, double x1, double y0, double y1, double fb, double ft) {
  Contour c;
  for (int i = 0; i <= kSteps; ++i) {
    const double t = double(i) / kSteps;
    c.push_back({x0 - flare(t, fb, ft), y0 + (y1 - y0) * t});
  }
  for (int i = kSteps; i >= 0; --i) {
    const double t = double(i) / kSteps;
    c.push_back({x1 + flare(t, fb, ft), y0 + (y1 - y0) * t});
  }
  return c;
}

// Horizontal arm from x0 (inside a stem) to the terminal at x1; the terminal grows a beak of `down`
// below the lower edge and `up` above the upper edge.
Contour arm(double x0, double x1, double yb, double yt, double down, double up) {
  Contour c;
  for (int i = 0; i <= kSteps; ++i) {
    const double t = double(i) / kSteps;
    const double w = std::pow(t, 3.0);
    c.push_back({x0 + (x1 - x0) * t, yb - down * w});
  }
  for (int i = kSteps; i >= 0; --i) {
    const double t = double(i) / kSteps;
    const double w = std::pow(t, 3.0);
    const double slant = (i == kSteps) ? 1.5 : 0.0;  // terminal cut leans back slightly at the top
    c.push_back({x0 + (x1 - x0) * t - slant, yt + up * w});
  }
  return c;
}

// Band between two concentric ellipses from angle a0 to a1 (degrees, counter-clockwise).
Contour arc(Vec c, Vec outer, Vec inner, double a0, double a1, double ia0, double ia1) {
  Contour out;
  constexpr int n = 40;
  for (int i = 0; i <= n; ++i) {
    const double a = rad(a0 + (a1 - a0) * i / n);
    out.push_back({c.x + outer.x * std::cos(a), c.y + outer.y * std::sin(a)});
  }
  for (int i = n; i >= 0; --i) {
    const double a = rad(ia0 + (ia1 - ia0) * i / n);
    out.push_back({c.x + inner.x * std::cos(a), c.y + inner.y * std::sin(a)});
  }
  return out;
}

// A "D": flat on the left at xl, straight top and bottom to cx, then a half ellipse of width rx.
Contour dee(double xl, double cx, double yb, double yt, double rx) {
  Contour c{{xl, yt}, {xl, yb}};
  const double cy = (yb + yt) / 2;
  const double ry = (yt - yb) / 2;
  constexpr int n = 32;
  for (int i = 0; i <= n; ++i) {
    const double a = rad(-90.0 + 180.0 * i / n);
    c.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  return c;
}

struct Glyph {
  std::vector<std::vector<Contour>> parts;  // each part: contours combined even-odd
  double width = 0;
};

Glyph glyph_f() {
  return {
      {{stem(0, kStem, 0, 100, 4, 0)}, {arm(12, 60, 100 - kBar, 100, 11, 0)}, {arm(12, 50, 42, 42 + kBar - 2, 5, 5)}},
      60};
}

Glyph glyph_l() { return {{{stem(0, kStem, 0, 100, 0, 4)}, {arm(12, 58, 0, kBar, 0, 13)}}, 58}; }

Glyph glyph_a() {
  // Lighter left leg, heavy right leg, a flat apex and small spurs at the feet.
  const Contour left{{0, 0}, {20, 0}, {50, 100}, {30, 100}};
  const Contour right{{58, 0}, {84, 0}, {52, 100}, {26, 100}};
  const Contour foot_l{{-4, 0}, {24, 0}, {22, 6}, {1.8, 6}};
  const Contour foot_r{{54, 0}, {88, 0}, {82.1, 6}, {56.1, 6}};
  const Contour bar{{12, 20}, {72, 20}, {72, 35}, {12, 35}};
  return {{{left}, {right}, {foot_l}, {foot_r}, {bar}}, 84};
}

Glyph glyph_m() {
  const Contour diag_l{{0, 100}, {25, 100}, {59, 0}, {41, 0}};
  const Contour diag_r{{75, 100}, {100, 100}, {59, 0}, {41, 0}};
  return {{{stem(0, 18, 0, 100, 5, 0)}, {stem(82, 100, 0, 100, 5, 0)}, {diag_l}, {diag_r}}, 100};
}

Glyph glyph_e() {
  return {{{stem(0, kStem, 0, 100, 0, 0)},
           {arm(12, 60, 100 - kBar, 100, 11, 0)},
           {arm(12, 51, 41, 41 + kBar - 1, 5, 5)},
           {arm(12, 62, 0, kBar, 0, 12)}},
          62};
}

Glyph glyph_c() {
  // Outer and inner ellipses are offset so the sides stay heavy while the terminals end in vertical cuts.
  const Vec outer_c{38, 50};
  const Vec outer_r{38, 51};
  const Vec inner_c{44, 50};
  const Vec inner_r{21, 32};
  constexpr double cut = 63;
  const double ao = std::acos((cut - outer_c.x) / outer_r.x) * 180.0 / std::numbers::pi;
  const double ai = std::acos((cut - inner_c.x) / inner_r.x) * 180.0 / std::numbers::pi;
  Contour band;
  constexpr int n = 48;
  for (int i = 0; i <= n; ++i) {
    const double a = rad(ao + (360.0 - 2.0 * ao) * i / n);
    band.push_back({outer_c.x + outer_r.x * std::cos(a), outer_c.y + outer_r.y * std::sin(a)});
  }
  for (int i = n; i >= 0; --i) {
    const double a = rad(ai + (360.0 - 2.0 * ai) * i / n);
    band.push_back({inner_c.x + inner_r.x * std::cos(a), inner_c.y + inner_r.y * std::sin(a)});
  }
  return {{{band}}, 68};
}

Glyph glyph_u() {
  const Contour bowl = arc({37, 38}, {37, 39}, {13, 20}, 180, 360, 180, 360);
  return {{{stem(0, kStem, 38, 100, 0, 4)}, {stem(74 - kStem, 74, 38, 100, 0, 4)}, {bowl}}, 74};
}

Glyph glyph_b() {
  const std::vector<Contour> upper{dee(12, 34, 41, 100, 25), dee(kStem, 32, 41 + 17, 100 - kBar, 9)};
  const std::vector<Contour> lower{dee(12, 37, 0, 59, 30), dee(kStem, 35, kBar, 42, 12)};
  return {{{stem(0, kStem, 0, 100, 0, 0)}, upper, lower}, 67};
}

// ---------------------------------------------------------------- scene

struct Light {
  Vec3 dir = normalize({-0.55, -0.85, 1.0});  // from the upper left, towards the viewer
  Vec3 half = normalize({-0.55, -0.85, 2.3});
};

const Light kLight;

double lambert(Vec3 n) { return std::max(0.0, dot(n, kLight.dir)); }
double specular(Vec3 n, double power) { return std::pow(std::max(0.0, dot(n, kLight.half)), power); }

struct Lettering {
  std::vector<Shape> parts;
  double top = 0;
  double base = 0;
};

constexpr double kCapTop = 1.6;     // view y of the cap line
constexpr double kBaseline = 24.4;  // view y of the baseline
constexpr double kBevel = 1.25;     // chisel width in pixels
constexpr double kHalo = 1.3;       // dark gap cut around the letters

Lettering make_lettering() {
  const std::array<Glyph, 9> word{glyph_f(), glyph_l(), glyph_a(), glyph_m(), glyph_e(),
                                  glyph_c(), glyph_u(), glyph_b(), glyph_e()};
  // Per-pair spacing in font units (optical kerning for the open shapes).
  const std::array<double, 8> gap{12, 2, 11, 13, 12, 12, 13, 13};
  double units = 0;
  for (const Glyph& g : word) units += g.width;
  for (double s : gap) units += s;
  const double left = 1.2;
  const double right = 169.6;
  const double sx = (right - left) / units;
  const double sy = (kBaseline - kCapTop) / 100.0;

  Lettering out;
  out.top = kCapTop;
  out.base = kBaseline;
  double pen = 0;
  for (std::size_t i = 0; i < word.size(); ++i) {
    for (const std::vector<Contour>& part : word[i].parts) {
      std::vector<Contour> placed;
      for (const Contour& c : part) {
        Contour pc;
        for (Vec p : c) pc.push_back({left + (pen + p.x) * sx, kBaseline - p.y * sy});
        placed.push_back(std::move(pc));
      }
      out.parts.push_back(make_shape(std::move(placed)));
    }
    pen += word[i].width + (i < gap.size() ? gap[i] : 0.0);
  }
  return out;
}

// Chrome face: a bright sky fading to white at the horizon, then a dark blue ground brightening downwards.
double chrome(double t) {
  constexpr double horizon = 0.52;
  if (t < horizon) return 0.78 + 0.22 * (t / horizon);
  return 0.40 + 0.42 * ((t - horizon) / (1.0 - horizon));
}

// Brightness (0..1) of a point inside the lettering, or a negative value if it is in the dark halo.
double shade_letters(const Lettering& l, Vec p, bool& covered) {
  const Hit h = distance(l.parts, p, kHalo + 0.5);
  covered = h.d < kHalo;
  if (h.d >= 0) return 0.0;
  const double depth = -h.d;
  const double t = (p.y - l.top) / (l.base - l.top);
  if (depth >= kBevel) return chrome(std::clamp(t, 0.0, 1.0));
  // Chisel: the bevel faces outward at 50 degrees, rounding slightly into the face.
  const double k = 1.2 * (1.0 - 0.35 * depth / kBevel);
  const Vec3 n = normalize({h.g.x * k, h.g.y * k, 1.0});
  const double lit = 0.05 + 0.95 * lambert(n) + 0.35 * specular(n, 16);
  return std::min(1.0, lit * (0.7 + 0.3 * std::min(1.0, depth / 0.5)));
}

struct Ring {
  Shape shape;
  double half_width = 0;
};

constexpr Vec kCentre{84.5, kViewBottom - 33.5};
constexpr double kRingRx = 50.0;
constexpr double kRingRy = 33.5;
constexpr double kRingWidth = 4.0;

Ring make_ring() {
  return {make_shape({ellipse(kCentre, kRingRx, kRingRy, 720),
                      ellipse(kCentre, kRingRx - kRingWidth, kRingRy - kRingWidth, 720)}),
          kRingWidth / 2};
}

// A polished tube: the across-the-ring offset bends the normal outwards.
double shade_ring(const Ring& r, Vec p) {
  const Hit h = distance(r.shape, p);
  if (h.d >= 0) return -1.0;
  const double lat = std::clamp(1.0 - (-h.d) / r.half_width, 0.0, 0.995);
  const Vec3 n{h.g.x * lat, h.g.y * lat, std::sqrt(1.0 - lat * lat)};
  return std::min(1.0, 0.30 + 0.65 * lambert(n) + 0.8 * specular(n, 20));
}

struct Star {
  Shape shape;
  std::array<Vec, 10> rim;       // tips and inner corners, alternating
  std::array<Vec3, 10> normals;  // one per facet between rim[i], rim[i+1] and the raised centre
};

constexpr double kStarHeight = 11.0;  // height of the centre above the tips (view pixels)
constexpr double kStarInner = 0.40;   // inner corner radius relative to the tips

Star make_star() {
  Star s;
  for (int i = 0; i < 10; ++i) {
    const double a = rad(90.0 + 36.0 * i);  // view y is downwards: 90 degrees is the bottom tip
    const double k = (i % 2 == 0) ? 1.0 : kStarInner;
    s.rim[std::size_t(i)] = {kCentre.x + kRingRx * k * std::cos(a), kCentre.y + kRingRy * k * std::sin(a)};
  }
  s.rim[0].y += 0.4;  // let the bottom tip reach the very first stored row
  for (std::size_t i = 0; i < 10; ++i) {
    const Vec a = s.rim[i] - kCentre;
    const Vec b = s.rim[(i + 1) % 10] - kCentre;
    const Vec3 u{a.x, a.y, -kStarHeight};
    const Vec3 v{b.x, b.y, -kStarHeight};
    Vec3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    if (n.z < 0) n = {-n.x, -n.y, -n.z};
    s.normals[i] = normalize(n);
  }
  s.shape = make_shape({Contour(s.rim.begin(), s.rim.end())});
  return s;
}

double cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }

std::size_t facet_of(const Star& s, Vec p) {
  const Vec d = p - kCentre;
  for (std::size_t i = 0; i < 10; ++i) {
    const Vec a = s.rim[i] - kCentre;
    const Vec b = s.rim[(i + 1) % 10] - kCentre;
    if (cross(a, d) >= 0 && cross(d, b) >= 0) return i;
  }
  return 0;
}

// Faceted crystal star: flat facets lit by the common light, with a thin darker rim.
double shade_star(const Star& s, Vec p, bool& covered) {
  const Hit h = distance(s.shape, p);
  covered = h.d < 0.55;
  if (h.d >= 0) return 0.0;
  const Vec3 n = s.normals[facet_of(s, p)];
  const double lit = std::min(1.0, 0.12 + 0.95 * lambert(n) + 0.25 * specular(n, 30));
  const double rim = std::min(1.0, -h.d / 0.8);
  return lit * (0.55 + 0.45 * rim);
}

struct Scene {
  Lettering letters = make_lettering();
  Ring ring = make_ring();
  Star star = make_star();
};

// Brightness of one sample point in view coordinates; later layers cover earlier ones.
double sample(const Scene& sc, Vec p) {
  double value = 0.0;
  const double r = shade_ring(sc.ring, p);
  if (r >= 0) value = r;
  bool covered = false;
  const double st = shade_star(sc.star, p, covered);
  if (covered) value = st;
  const double le = shade_letters(sc.letters, p, covered);
  if (covered) value = le;
  return value;
}

// Averaged brightness 0..1 to a stored level: 0 below a small threshold, else 16k+15.
std::uint8_t quantise(double b) {
  const double v = b * 255.0;
  if (v < 9.0) return 0;
  const long k = std::clamp(std::lround((v - 15.0) / 16.0), 0L, 15L);
  return std::uint8_t(16 * k + 15);
}

// A few lone sparks right of the ring (the right-most ones lie beyond what the mesh shows).
void add_sparks(std::vector<std::uint8_t>& img) {
  struct Spark {
    int col, row;
    std::uint8_t level;
  };
  constexpr std::array<Spark, 5> sparks{{{161, 53, 175}, {166, 56, 95}, {169, 52, 239}, {174, 55, 127}, {180, 57, 63}}};
  for (const Spark& s : sparks) img[std::size_t(s.row * kStride + s.col)] = s.level;
}

std::vector<std::uint8_t> render() {
  const Scene sc;
  std::vector<std::uint8_t> img(kBytes, 0);
  for (int row = 0; row < kUsedRows; ++row) {
    for (int col = 0; col < kUsedCols; ++col) {
      const int index = row * kStride + col;
      if (index >= kBytes) break;
      double sum = 0;
      for (int sy = 0; sy < kSuper; ++sy) {
        for (int sx = 0; sx < kSuper; ++sx) {
          const Vec p{col + (sx + 0.5) / kSuper, kViewBottom - row - (sy + 0.5) / kSuper};
          sum += sample(sc, p);
        }
      }
      img[std::size_t(index)] = quantise(sum / (kSuper * kSuper));
    }
  }
  add_sparks(img);
  return img;
}

// ---------------------------------------------------------------- output

// The whole file under a temporary name, renamed into place once complete.
bool write_raw(const std::vector<std::uint8_t>& img, const std::string& path, std::string& error) {
  plat::AtomicFile file;
  if (!file.open(path, error)) return false;
  if (file.write(img.data(), img.size()) && file.commit()) return true;
  error = "cannot write " + path + ": " + std::strerror(errno);
  return false;
}

// The picture scene's blue-to-white palette as 8-bit RGB.
std::array<std::uint8_t, 3> pal2(int i) {
  const auto expand = [](int c) { return std::uint8_t((c * 255 + 31) / 63); };
  const int j = i & 127;
  const int a = j * 63 / 128;
  if (i < 128) return {0, 0, expand(a)};
  return {expand(a), expand(a), expand(63)};
}

// The picture as the mesh shows it (rows flipped, columns 0..170, rows 0..90), enlarged 4x.
bool write_preview(const std::vector<std::uint8_t>& img, const std::string& path, std::string& error) {
  constexpr int w = 171;
  constexpr int h = 91;
  constexpr int zoom = 4;
  std::vector<std::uint8_t> rgb(std::size_t(w * zoom * h * zoom * 3));
  for (int y = 0; y < h * zoom; ++y) {
    const int row = h - 1 - y / zoom;
    for (int x = 0; x < w * zoom; ++x) {
      const int index = row * kStride + x / zoom;
      const auto c = pal2(index < kBytes ? img[std::size_t(index)] : 0);
      std::copy(c.begin(), c.end(), rgb.begin() + std::ptrdiff_t((y * w * zoom + x) * 3));
    }
  }
  return plat::write_rgb_png(path, rgb.data(), w * zoom, h * zoom, error, plat::PixelShape::square);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: mklogo OUT.raw [PREVIEW.png]\n");
    return 2;
  }
  const std::vector<std::uint8_t> img = render();
  std::string error;
  if (!write_raw(img, argv[1], error) || (argc == 3 && !write_preview(img, argv[2], error))) {
    std::fprintf(stderr, "mklogo: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
