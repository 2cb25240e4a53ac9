// crt_scaler: the look drawn by the processor in one pass over the picture's rows: each row's light
// from its two lines, the mask, the glow and the light back to 8-bit levels, fused pixel by pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "look.h"

namespace plat::crt {

// Draws frames with the look. Each source row is spread across once (in light, at the picture's
// width) and kept while its lines are drawn; each screen row is then one fused pass over those
// spread rows, or a copy of the row before when the two are the same.
class CrtScaler {
 public:
  // With the fastest row kernel, or the one of that name (for tests and benchmarks).
  CrtScaler() = default;
  explicit CrtScaler(const std::string& kernel);
  // The row kernel it runs.
  const char* kernel() const;
  // `frame` (320 × 200 or 640 × 400, its palette XRGB8888) with the look at `rows` rows a line
  // (1 or more) into picture_size(rows) pixels at `out`, rows `pitch` bytes apart.
  void draw(const IndexedFrame& frame, Mask mask, int rows, uint32_t* out, std::ptrdiff_t pitch);

 private:
  struct Key {
    Size source;
    Mask mask = Mask::grille;
    int rows = 0;
    bool operator==(const Key&) const = default;
  };
  struct Spread {
    int source = -1;  // the source row (or glow pair) it holds, -1 none
    std::vector<float> light;
  };
  // What a screen row is made of; two rows with the same recipe are the same pixels.
  struct Recipe {
    int own = -1;
    int next = -1;  // -1: no second line
    int beam = -1;  // the row within its line, plus rows when its two lines show one source row
    int phase = -1;
    int pair = -1;
    bool operator==(const Recipe&) const = default;
  };
  struct Made {
    Recipe recipe;
    const uint8_t* row;
  };
  static constexpr std::size_t kMadeKept = 4;
  void prepare(const Key& key);
  const float* spread_row(const IndexedFrame& frame, int row, int keep);
  const float* glow_row(int pair);

  std::size_t kernel_ = 0;
  Key key_{};
  bool prepared_ = false;
  int width_ = 0;               // the picture's width
  std::size_t lanes_ = 0;       // 4 a pixel, rounded up for whole vectors
  std::vector<int> runs_;       // for each source pixel, the first column whose light starts from it
  std::vector<float> weight_;   // for each column, the share of the next source pixel
  std::vector<int> glow_runs_;  // the same for the glow's cells
  std::vector<float> glow_weight_;
  std::vector<RowBeam> beam_;
  std::vector<float> mask_p_[2];  // the mask's lanes for even and odd rows, the glow's share taken off
  std::vector<float> mask_q_[2];
  std::vector<float> light_;   // the palette's light, 4 lanes an entry
  std::vector<float> looked_;  // one source row's light, and the steps between its pixels
  std::vector<float> looked_step_;
  std::vector<float> grid_;       // this frame's glow cells
  std::vector<float> glow_line_;  // one row of them, its steps
  std::vector<float> glow_step_;
  Spread spread_[3];
  Spread glow_;
  std::vector<Made> made_;     // the last rows drawn
  std::vector<uint8_t> tail_;  // a row's last pixels, when they are no whole step of the kernel
};

// The row kernels this processor can run, the fastest first: "avx2" (with FMA), "plain".
std::vector<std::string> kernel_names();

}  // namespace plat::crt
