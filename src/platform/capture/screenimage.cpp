// screenimage: screen copies, the text cursor's blink, and the pixel-repeat then smooth scaling to the video size.
#include "screenimage.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

#include "../common/rgb.h"

namespace plat {

namespace {

constexpr double kRefreshHz = 60.0;
constexpr int kBlinkRefreshes = 16;

}  // namespace

bool cursor_blink_on(double seconds) {
  const auto phase = static_cast<int64_t>(std::floor(seconds * kRefreshHz / kBlinkRefreshes));
  return phase % 2 == 0;
}

ScreenImage ScreenImage::graphics_of(const Video& video, double seconds) {
  ScreenImage image;
  image.seconds = seconds;
  image.video = video;
  return image;
}

ScreenImage ScreenImage::text_of(const TextScreen& console, double seconds, double since) {
  ScreenImage image;
  image.seconds = seconds;
  image.text = true;
  image.text_since = since;
  image.console = console;
  return image;
}

void ScreenImage::to_rgb(double at, std::vector<uint8_t>& rgb, int& width, int& height) const {
  width = text ? kTextPixelWidth : kGraphicsWidth;
  height = text ? kTextPixelHeight : kGraphicsHeight;
  rgb.resize(static_cast<std::size_t>(width) * height * 3);
  if (text) {
    text_to_rgb(console, cursor_blink_on(at - text_since), rgb.data());
  } else {
    graphics_to_rgb(video, rgb.data());
  }
}

bool same_text(const TextScreen& a, const TextScreen& b) {
  if (a.cursor_row() != b.cursor_row() || a.cursor_col() != b.cursor_col() ||
      a.cursor_shape() != b.cursor_shape() || a.color() != b.color())
    return false;
  for (int row = 0; row < kTextRows; ++row)
    for (int col = 0; col < kTextCols; ++col)
      if (a.at(row, col).ch != b.at(row, col).ch || a.at(row, col).attr != b.at(row, col).attr) return false;
  return true;
}

FrameScaler::~FrameScaler() {
  sws_freeContext(graphics_.sws);
  sws_freeContext(text_.sws);
}

FrameScaler::Path* FrameScaler::path_for(int width, int height) {
  Path& p = width == kTextPixelWidth && height == kTextPixelHeight ? text_ : graphics_;
  if (p.sws != nullptr && p.src_width == width && p.src_height == height) return &p;
  sws_freeContext(p.sws);
  p.src_width = width;
  p.src_height = height;
  p.mid_width = width * std::max(1, width_ / width);
  p.mid_height = height * std::max(1, height_ / height);
  // Only a size change needs the smooth filter; otherwise this converts the colours alone.
  p.sws = sws_getContext(p.mid_width, p.mid_height, AV_PIX_FMT_RGB24, width_, height_, AV_PIX_FMT_YUV420P,
                         SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  return p.sws != nullptr ? &p : nullptr;
}

bool FrameScaler::convert(const uint8_t* rgb, int width, int height, AVFrame* out) {
  Path* p = path_for(width, height);
  if (p == nullptr || out == nullptr) return false;
  const int sx = p->mid_width / width;
  const int sy = p->mid_height / height;
  const std::size_t mid_stride = static_cast<std::size_t>(p->mid_width) * 3;
  repeated_.resize(mid_stride * p->mid_height);
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = rgb + static_cast<std::size_t>(y) * width * 3;
    uint8_t* row = repeated_.data() + static_cast<std::size_t>(y) * sy * mid_stride;
    uint8_t* dst = row;
    for (int x = 0; x < width; ++x, src += 3)
      for (int r = 0; r < sx; ++r, dst += 3) std::memcpy(dst, src, 3);
    for (int r = 1; r < sy; ++r) std::memcpy(row + r * mid_stride, row, mid_stride);
  }
  const uint8_t* planes[1] = {repeated_.data()};
  const int strides[1] = {static_cast<int>(mid_stride)};
  return sws_scale(p->sws, planes, strides, 0, p->mid_height, out->data, out->linesize) == height_;
}

}  // namespace plat
