// screenimage: screen copies and the pixel-repeat then smooth scaling to the video size.
#include "screenimage.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

#include "../common/rgb.h"

namespace plat {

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
    text_to_rgb(console, cursor_blink_on(std::chrono::duration<double>(at - text_since)), rgb.data());
  } else {
    graphics_to_rgb(video, rgb.data());
  }
}

namespace {

// A converter that spreads its rows over the machine's cores.
SwsContext* converter(int in_width, int in_height, AVPixelFormat in, int out_width, int out_height, AVPixelFormat out,
                      int flags) {
  SwsContext* c = sws_alloc_context();
  if (c == nullptr) return nullptr;
  av_opt_set_int(c, "srcw", in_width, 0);
  av_opt_set_int(c, "srch", in_height, 0);
  av_opt_set_int(c, "src_format", in, 0);
  av_opt_set_int(c, "dstw", out_width, 0);
  av_opt_set_int(c, "dsth", out_height, 0);
  av_opt_set_int(c, "dst_format", out, 0);
  av_opt_set_int(c, "sws_flags", flags, 0);
  av_opt_set_int(c, "threads", 0, 0);  // 0: one per core
  if (sws_init_context(c, nullptr, nullptr) < 0) {
    sws_freeContext(c);
    return nullptr;
  }
  return c;
}

}  // namespace

void FrameScaler::release(Path& p) {
  sws_freeContext(p.colours);
  sws_freeContext(p.resize);
  av_frame_free(&p.repeated);
  p.colours = nullptr;
  p.resize = nullptr;
}

FrameScaler::~FrameScaler() {
  release(graphics_);
  release(text_);
}

FrameScaler::Path* FrameScaler::path_for(int width, int height) {
  Path& p = width == kTextPixelWidth && height == kTextPixelHeight ? text_ : graphics_;
  if (p.resize != nullptr && p.src_width == width && p.src_height == height) return &p;
  release(p);
  p.src_width = width;
  p.src_height = height;
  p.mid_width = width * repeat(width_, width);
  p.mid_height = height * repeat(height_, height);
  p.colours = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, AV_PIX_FMT_YUV444P, SWS_POINT, nullptr,
                             nullptr, nullptr);
  // At the repeated size already, this only subsamples the colour; otherwise it scales smoothly.
  const bool exact = p.mid_width == width_ && p.mid_height == height_;
  p.resize = converter(p.mid_width, p.mid_height, AV_PIX_FMT_YUV444P, width_, height_, AV_PIX_FMT_YUV420P,
                       exact ? SWS_FAST_BILINEAR : SWS_BICUBIC);
  p.yuv.resize(static_cast<std::size_t>(width) * height * 3);
  p.repeated = av_frame_alloc();
  if (p.repeated != nullptr) {
    p.repeated->format = AV_PIX_FMT_YUV444P;
    p.repeated->width = p.mid_width;
    p.repeated->height = p.mid_height;
    if (av_frame_get_buffer(p.repeated, 0) < 0) av_frame_free(&p.repeated);
  }
  if (p.colours == nullptr || p.resize == nullptr || p.repeated == nullptr) {
    release(p);
    return nullptr;
  }
  return &p;
}

bool FrameScaler::convert(const uint8_t* rgb, int width, int height, AVFrame* out) {
  Path* p = path_for(width, height);
  if (p == nullptr || out == nullptr) return false;
  const std::size_t plane = static_cast<std::size_t>(width) * height;
  uint8_t* yuv[3] = {p->yuv.data(), p->yuv.data() + plane, p->yuv.data() + 2 * plane};
  const int yuv_strides[3] = {width, width, width};
  const uint8_t* in[1] = {rgb};
  const int in_strides[1] = {width * 3};
  if (sws_scale(p->colours, in, in_strides, 0, height, yuv, yuv_strides) != height) return false;

  const int sx = p->mid_width / width;
  const int sy = p->mid_height / height;
  for (int c = 0; c < 3; ++c) {
    const int stride = p->repeated->linesize[c];
    for (int y = 0; y < height; ++y) {
      const uint8_t* src = yuv[c] + static_cast<std::size_t>(y) * width;
      uint8_t* row = p->repeated->data[c] + static_cast<std::ptrdiff_t>(y) * sy * stride;
      for (int x = 0; x < width; ++x) std::memset(row + x * sx, src[x], static_cast<std::size_t>(sx));
      for (int r = 1; r < sy; ++r) std::memcpy(row + static_cast<std::ptrdiff_t>(r) * stride, row, p->mid_width);
    }
  }
  return sws_scale_frame(p->resize, out, p->repeated) >= 0;
}

}  // namespace plat
