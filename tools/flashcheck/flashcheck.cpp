// flashcheck: how much the demo's picture flashes, measured on every frame of whole runs.
//
// Usage: flashcheck [SEED...]   (default: 1234, 0 and 65535)
//
// Runs the demo headless at 35 fps for each seed and prints, over all its graphics frames, the
// largest jump of the whole screen's mean relative luminance (and of its luma, the gamma-encoded
// values' mean) within a third of a second and the
// most opposing swings (a tenth of the luminance or more, the darker side below 0.8) of any
// 80 by 50 region within one second.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "flashes.h"
#include "flashrun.h"

int main(int argc, char** argv) {
  std::vector<int> seeds;
  for (int i = 1; i < argc; ++i) {
    char* end = nullptr;
    const long seed = std::strtol(argv[i], &end, 10);
    if (end == argv[i] || *end != '\0' || seed < 0 || seed > 65535) {
      std::fprintf(stderr, "flashcheck: bad seed: %s (expected 0 to 65535)\n", argv[i]);
      return 2;
    }
    seeds.push_back(static_cast<int>(seed));
  }
  if (seeds.empty()) seeds = {1234, 0, 65535};  // the seed changes the melt of the picture scene
  std::printf("seed  frames  largest jump in 1/3 s: luminance (luma)  most swings in 1 s (80x50 region)\n");
  for (const int seed : seeds) {
    const flashcheck::Report r = flashcheck::measure_run(static_cast<uint16_t>(seed));
    std::printf("%5d  %6u  %5.1f %% (%.1f %%) at frame %u              %d (region %d, frame %u)\n", seed, r.frames,
                100 * r.largest_jump, 100 * r.largest_luma_jump, r.jump_frame, r.most_swings, r.swing_region,
                r.swings_frame);
  }
  return 0;
}
