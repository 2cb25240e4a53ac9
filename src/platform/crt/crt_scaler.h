// crt_scaler: the look drawn by the processor in one pass over the picture's rows: each row's light
// from its two lines, the mask, the glow and the light back to 8-bit levels, fused pixel by pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../common/damage.h"
#include "look.h"

namespace plat::crt {

// The bytes of the pixels drawn: XRGB8888's (blue first, the unused byte 0), or a canvas's RGBA (red
// first, then 255). The palette is XRGB8888 either way.
enum class PixelOrder { xrgb, rgba };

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
  // `frame` (320 × 200 or 640 × 400, its palette XRGB8888) with the look into `picture` pixels at
  // `out`, rows `pitch` bytes apart; the picture is a whole number of rows a line tall (400 × rows)
  // and any width. All of it, or what `damage` says changed since the last draw into the same pixels.
  // Returns the rectangles drawn.
  std::vector<Rect> draw(const IndexedFrame& frame, Mask mask, Size picture, uint32_t* out, std::ptrdiff_t pitch,
                         const Damage& damage = {}, PixelOrder order = PixelOrder::xrgb);

 private:
  struct Key {
    Size source;
    Mask mask = Mask::grille;
    Size picture;
    bool operator==(const Key&) const = default;
  };
  // A source row's light and its glow across the picture.
  struct Spread {
    int source = -1;  // the source row it holds, -1 none
    Span valid;       // the columns it holds
    std::vector<float> light;
    std::vector<float> glow;
    std::vector<float> line;  // its source pixels, each its light and glow, and a dark one after them
  };
  // What a screen row is made of; two rows with the same recipe are the same pixels.
  struct Recipe {
    int own = -1;
    int next = -1;  // -1: no second line
    int phase = -1;
    float own_dark = 0;  // the beam's weights of each
    float own_slope = 0;
    float next_dark = 0;
    float next_slope = 0;
    bool operator==(const Recipe&) const = default;
  };
  struct Made {
    Recipe recipe;
    Span span;  // the columns drawn
    const uint8_t* row;
  };
  static constexpr std::size_t kMadeKept = 4;
  void prepare(const Key& key);
  const Spread& spread_row(const IndexedFrame& frame, int row, int keep, Span columns);
  void load_row(const IndexedFrame& frame, int row, Spread& slot);
  void update_glow(const IndexedFrame& frame, bool all);
  static Span reach(const std::vector<Span>& reach, Span source);
  Span changed(const Damage& damage, int row) const;
  // The line pair whose glow a source row shows: both lines of a pair share one.
  int pair_of(int row) const { return row * scan_ / 2; }

  std::size_t kernel_ = 0;
  Key key_{};
  bool prepared_ = false;
  int width_ = 0;                   // the picture's width
  std::size_t lanes_ = 0;           // a row's lanes: 3 a pixel and a kernel step more
  std::vector<int> from_;           // for each column, the source pixel its light starts from
  std::vector<float> weight_;       // and the share of the next one
  std::vector<Span> reach_;         // for each source pixel, the columns its light reaches
  std::vector<int> glow_from_;      // for each source pixel, the glow cell it reads from
  std::vector<float> glow_weight_;  // and the share of the next one
  std::vector<Span> glow_reach_;    // for each glow cell, the source pixels that read it
  int scan_ = 2;                    // lines a source row is scanned on
  std::vector<RowBeam> beam_;
  std::vector<float> mask_p_[2];  // the mask's lanes for even and odd rows, the glow's share taken off
  std::vector<float> mask_q_[2];
  std::vector<float> light_;        // the palette's light, 4 lanes an entry
  std::vector<float> grid_;         // the glow's cells of the last frame
  std::vector<float> glow_line_;    // a line pair's row of them
  std::vector<Span> glow_changed_;  // for each row of them, the cells this frame changed
  Spread spread_[3];
  std::vector<Made> made_;     // the last rows drawn
  std::vector<uint8_t> tail_;  // a row's last pixels, when they are no whole step of the kernel
};

// The row kernels this processor can run, the fastest first: "avx2" (with FMA), "simd128"
// (WebAssembly's SIMD, in the module built with it), "plain".
std::vector<std::string> kernel_names();

}  // namespace plat::crt
