// fire: the ways this machine can run the fire pass `eld`, all giving the same page.
#pragma once

#include <vector>

namespace demo {

struct FireVariant {
  const char* name;  // "simd128", "avx2", "sse2" or "plain"
  void (*pass)();
};

// Fastest first: the one `eld` uses. Each is exactly the in-place pass, in wider steps.
const std::vector<FireVariant>& eld_variants();

}  // namespace demo
