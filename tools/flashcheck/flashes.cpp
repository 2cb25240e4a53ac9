// flashes: the frames' luminance, the jumps of the whole screen and the swings of each region.
#include "flashes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace flashcheck {

namespace {

// Reduces RGB frames to brightness series and searches those for jumps and swings. Meter::add()
// appends one value per frame to the screen's luminance and luma series and to each region's
// series, so an index in a series is a frame number and frames must arrive in display order.
// Meter::report() then compares nearby screen values and runs swings() over each region. It
// changes nothing, so it can be called midway or repeatedly.
constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kStepX = kRegionWidth / 2;
constexpr int kStepY = kRegionHeight / 2;
// (320 - 80) / 40 + 1 = 7 columns, and likewise 7 rows, so 49 overlapping regions.
constexpr int kColumns = (kWidth - kRegionWidth) / kStepX + 1;
constexpr int kRows = (kHeight - kRegionHeight) / kStepY + 1;

double linear(uint8_t c) {
  const double v = c / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Built on the first call, so the costly power is taken 256 times in all instead of three times a
// pixel.
const std::array<double, 256>& linear_table() {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = linear(static_cast<uint8_t>(i));
    return t;
  }();
  return table;
}

}  // namespace

double relative_luminance(uint8_t r, uint8_t g, uint8_t b) {
  const auto& t = linear_table();
  return 0.2126 * t[r] + 0.7152 * t[g] + 0.0722 * t[b];
}

double luma(uint8_t r, uint8_t g, uint8_t b) { return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255.0; }

// Up and down swings alternate, so a long rise counts once. For 0.2, 0.5, 0.45, 0.3 the result is
// {1, 3}: up by 0.3, then down by 0.2 from the high of 0.5.
std::vector<uint32_t> swings(const std::vector<double>& series) {
  std::vector<uint32_t> at;
  if (series.empty()) return at;
  int last = 0;  // the direction of the last swing: +1 up, -1 down, 0 none yet
  double low = series[0];
  double high = series[0];
  for (std::size_t i = 1; i < series.size(); ++i) {
    const double v = series[i];
    if (last != 1 && v - low >= kSwing && low < kDarkBelow) {
      at.push_back(static_cast<uint32_t>(i));
      last = 1;
      high = v;
    } else if (last != -1 && high - v >= kSwing && v < kDarkBelow) {
      at.push_back(static_cast<uint32_t>(i));
      last = -1;
      low = v;
    } else {
      // The extreme the next swing is measured from.
      if (last != -1) high = std::max(high, v);
      // Until the first swing both extremes are tracked, so it may go either way. Afterwards the
      // opposite extreme is stale until the next swing sets it afresh.
      if (last != 1) low = std::min(low, v);
    }
  }
  return at;
}

Meter::Meter(int fps) : fps_(fps > 0 ? fps : 35), regions_(static_cast<std::size_t>(kColumns * kRows)) {}

// Reads 320 * 200 * 3 bytes and keeps only the means. Each pixel is added to one 40 by 25 cell,
// which overlapping regions then share.
void Meter::add(const uint8_t* rgb) {
  // Sums over cells of a region's step; each region is two by two cells.
  constexpr int kCellColumns = kWidth / kStepX;
  constexpr int kCellRows = kHeight / kStepY;
  std::array<double, static_cast<std::size_t>(kCellColumns * kCellRows)> cells{};
  double sum = 0;
  double luma_sum = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* p = &rgb[(static_cast<std::size_t>(y) * kWidth + x) * 3];
      const double l = relative_luminance(p[0], p[1], p[2]);
      cells[static_cast<std::size_t>((y / kStepY) * kCellColumns + x / kStepX)] += l;
      sum += l;
      luma_sum += luma(p[0], p[1], p[2]);
    }
  }
  screen_.push_back(sum / (kWidth * kHeight));
  screen_luma_.push_back(luma_sum / (kWidth * kHeight));
  const auto cell = [&](int cx, int cy) { return cells[static_cast<std::size_t>(cy * kCellColumns + cx)]; };
  for (int ry = 0; ry < kRows; ++ry) {
    for (int rx = 0; rx < kColumns; ++rx) {
      const double s = cell(rx, ry) + cell(rx + 1, ry) + cell(rx, ry + 1) + cell(rx + 1, ry + 1);
      regions_[static_cast<std::size_t>(ry * kColumns + rx)].push_back(s / (kRegionWidth * kRegionHeight));
    }
  }
}

Report Meter::report() const {
  Report r;
  r.frames = static_cast<uint32_t>(screen_.size());
  // Frames at most a third of a second apart.
  const std::size_t third = static_cast<std::size_t>(fps_) / 3;
  // At 35 fps a third is 11 frames, so frame 20 is compared with 9 to 19. The strict comparison
  // keeps the earliest of equal jumps.
  const auto largest_jump = [third](const std::vector<double>& series, uint32_t* frame) {
    double largest = 0;
    for (std::size_t j = 1; j < series.size(); ++j) {
      for (std::size_t i = j > third ? j - third : 0; i < j; ++i) {
        if (std::abs(series[j] - series[i]) > largest) {
          largest = std::abs(series[j] - series[i]);
          if (frame != nullptr) *frame = static_cast<uint32_t>(j);
        }
      }
    }
    return largest;
  };
  r.largest_jump = largest_jump(screen_, &r.jump_frame);
  r.largest_luma_jump = largest_jump(screen_luma_, nullptr);
  for (std::size_t k = 0; k < regions_.size(); ++k) {
    const std::vector<uint32_t> at = swings(regions_[k]);
    // The most swings whose frames lie within one second (fps frames).
    for (std::size_t first = 0, last = 0; last < at.size(); ++last) {
      while (at[last] - at[first] >= static_cast<uint32_t>(fps_)) ++first;
      // At 35 fps, swings at 0, 10, 34 and 35 give at most 3, since 0 and 35 are a full second
      // apart.
      const int count = static_cast<int>(last - first + 1);
      if (count > r.most_swings) {
        r.most_swings = count;
        r.swings_frame = at[last];
        // Index 8 is row 1, column 1, with its corner at pixel 40, 25.
        r.swing_region = static_cast<int>(k);
      }
    }
  }
  return r;
}

}  // namespace flashcheck
