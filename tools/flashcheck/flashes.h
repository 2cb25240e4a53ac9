// flashes: how much the picture flashes, measured on its frames as guidance on photosensitivity asks:
// the largest jump of the whole screen's luminance within a third of a second, and how many opposing
// swings of a region's luminance fall within one second.
#pragma once

#include <cstdint>
#include <vector>

namespace flashcheck {

// A swing is a change of the relative luminance by at least this much (a tenth of the brightest),
// the darker side below kDarkBelow, opposite to the swing before it.
constexpr double kSwing = 0.10;
constexpr double kDarkBelow = 0.80;
// The regions: 80 by 50 pixels of the 320 by 200 screen (a quarter of each side), laid every 40 by
// 25, so that a flash across two neighbours still falls whole into one.
constexpr int kRegionWidth = 80;
constexpr int kRegionHeight = 50;

struct Report {
  uint32_t frames = 0;
  double largest_jump = 0;       // of the whole screen's mean relative luminance, 0 to 1, within a third of a second
  uint32_t jump_frame = 0;       // the later frame of it
  double largest_luma_jump = 0;  // the same of the gamma-encoded luma (the sRGB values' weighted mean)
  int most_swings = 0;           // in one region within one second
  uint32_t swings_frame = 0;     // the last frame of that second
  int swing_region = -1;         // its index, row by row
};

// The relative luminance of an 8-bit sRGB colour, 0 to 1 (of the linear light).
double relative_luminance(uint8_t r, uint8_t g, uint8_t b);
// Its luma: the same weights on the gamma-encoded values, 0 to 1.
double luma(uint8_t r, uint8_t g, uint8_t b);

// Opposing swings of one luminance series: the frame at which each swing completes.
std::vector<uint32_t> swings(const std::vector<double>& series);

// Takes frames of 320 by 200 RGB at `fps`, one after the other.
class Meter {
 public:
  explicit Meter(int fps);
  void add(const uint8_t* rgb);
  Report report() const;

 private:
  int fps_;
  std::vector<double> screen_;                // each frame's mean
  std::vector<double> screen_luma_;           // and its mean luma
  std::vector<std::vector<double>> regions_;  // each region's series
};

}  // namespace flashcheck
