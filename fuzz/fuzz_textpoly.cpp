// fuzz_textpoly: triangles of 15 arbitrary 16-bit arguments, each buffer in a heap block of exactly its size.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "demo/dbuffer.h"
#include "demo/render.h"
#include "fuzz_support.h"

namespace {

constexpr char kTarget[] = "fuzz_textpoly";
constexpr std::size_t kRecord = 15 * sizeof(int16_t);  // one triangle: x1 y1 x2 y2 x3 y3 u1 v1 u2 v2 u3 v3 z1 z2 z3
constexpr std::size_t kMaxTriangles = 8;
constexpr uint8_t kBelowCanary = 0xC3;  // fills page2 past the page: the fire margin and the slack

// The fill's buffers, sized exactly as the run allocates them; AddressSanitizer guards their ends.
struct Buffers {
  std::unique_ptr<uint8_t[]> page = std::make_unique<uint8_t[]>(demo::kPage2Alloc);
  std::unique_ptr<uint16_t[]> z1 = std::make_unique<uint16_t[]>(demo::kZWords);
  std::unique_ptr<uint16_t[]> z2 = std::make_unique<uint16_t[]>(demo::kZWords);
  std::unique_ptr<uint8_t[]> texture = std::make_unique<uint8_t[]>(demo::kPlasmaAlloc);

  Buffers() {
    demo::page2 = page.get();
    demo::zbuffer1 = z1.get();
    demo::zbuffer2 = z2.get();
    demo::plasma = texture.get();
    // Mostly opaque texels with transparent ones scattered in, every value from 1 to 255 present.
    for (int i = 0; i < demo::kPlasmaAlloc; ++i) texture[i] = static_cast<uint8_t>(i % 7 == 0 ? 0 : 1 + i % 255);
  }
};

int16_t arg(const uint8_t* p, std::size_t k) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[2 * k] | (p[2 * k + 1] << 8)));
}

std::string describe(const uint8_t* p) {
  std::string s = "textpoly(";
  for (std::size_t k = 0; k < 15; ++k) s += (k ? ", " : "") + std::to_string(arg(p, k));
  return s + ")";
}

[[noreturn]] void fail(const std::string& what, const uint8_t* p) { fuzzing::fail(kTarget, what + "; " + describe(p)); }

// What one call may do: lower depth words, and set non-zero texels on the page only where the
// column's own depth word went down; nothing of page2 past the page (fire margin, slack) is touched.
FUZZ_UNTRACED void check_call(const Buffers& b, const std::vector<uint8_t>& page_before,
                              const std::vector<uint16_t>& z1_before, const std::vector<uint16_t>& z2_before,
                              const uint8_t* p) {
  for (int w = 0; w < demo::kZWords; ++w) {
    if (b.z1[w] > z1_before[w] || b.z2[w] > z2_before[w]) fail("depth word " + std::to_string(w) + " went up", p);
  }
  for (int off = 0; off < demo::kPageBytes; ++off) {
    if (b.page[off] == page_before[off]) continue;
    const int x = off % demo::kScreenWidth;
    const int w = off % demo::kZWords;
    const bool lowered = x > 159 ? b.z2[w] < z2_before[w] : b.z1[w] < z1_before[w];
    if (!lowered) fail("pixel " + std::to_string(off) + " drawn without passing its depth test", p);
    if (b.page[off] == 0) fail("pixel " + std::to_string(off) + " drawn with a transparent texel", p);
  }
  for (int off = demo::kPageBytes; off < demo::kPage2Alloc; ++off) {
    if (b.page[off] != kBelowCanary) fail("page2 written below the page at " + std::to_string(off), p);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static Buffers b;
  // Kept from input to input: fresh blocks every time would only fill the sanitizer's quarantine.
  static std::vector<uint8_t> page_before;
  static std::vector<uint16_t> z1_before, z2_before;
  // A fresh frame: page clear, the rest of page2 marked, depth cleared.
  std::memset(b.page.get(), 0, demo::kPageBytes);
  std::memset(b.page.get() + demo::kPageBytes, kBelowCanary, demo::kPage2Alloc - demo::kPageBytes);
  demo::clearz();

  // Each whole 30-byte record is one triangle, drawn in turn into the same frame.
  const std::size_t triangles = std::min(size / kRecord, kMaxTriangles);
  for (std::size_t t = 0; t < triangles; ++t) {
    const uint8_t* p = data + t * kRecord;
    page_before.assign(b.page.get(), b.page.get() + demo::kPageBytes);
    z1_before.assign(b.z1.get(), b.z1.get() + demo::kZWords);
    z2_before.assign(b.z2.get(), b.z2.get() + demo::kZWords);
    demo::textpoly(arg(p, 0), arg(p, 1), arg(p, 2), arg(p, 3), arg(p, 4), arg(p, 5), arg(p, 6), arg(p, 7), arg(p, 8),
                   arg(p, 9), arg(p, 10), arg(p, 11), arg(p, 12), arg(p, 13), arg(p, 14));
    check_call(b, page_before, z1_before, z2_before, p);
  }
  return 0;
}
