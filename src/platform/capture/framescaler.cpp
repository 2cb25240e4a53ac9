// framescaler: RGB to planes at the image's size, then repeated into the frame (or scaled smoothly).
#include "framescaler.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstring>

#include "../common/rgb.h"

namespace plat {

namespace {

// BT.601 limited range in 16.16 fixed point: Y = 16 + 219 (0.299 R + 0.587 G + 0.114 B) / 255,
// Cb and Cr = 128 + 224 (B - Y or R - Y) / (255 (2 - 2 Kb or Kr)).
constexpr int fix(double v) { return static_cast<int>(v * 65536.0 / 255.0 + (v >= 0 ? 0.5 : -0.5)); }
constexpr int kYr = fix(219 * 0.299), kYg = fix(219 * 0.587), kYb = fix(219 * 0.114);
constexpr int kUr = fix(-224 * 0.299 / 1.772), kUg = fix(-224 * 0.587 / 1.772), kUb = fix(224 * 0.5);
constexpr int kVr = fix(224 * 0.5), kVg = fix(-224 * 0.587 / 1.402), kVb = fix(-224 * 0.114 / 1.402);

constexpr uint8_t to8(int offset, int sum) { return static_cast<uint8_t>((sum + (offset << 16) + 0x8000) >> 16); }

// The smooth path's scaler, which shares out its rows between a few threads.
constexpr int kScaleThreads = 4;

SwsContext* smooth_scaler(int in_width, int in_height, AVPixelFormat in, int out_width, int out_height,
                          AVPixelFormat out) {
  SwsContext* c = sws_alloc_context();
  if (c == nullptr) return nullptr;
  av_opt_set_int(c, "srcw", in_width, 0);
  av_opt_set_int(c, "srch", in_height, 0);
  av_opt_set_int(c, "src_format", in, 0);
  av_opt_set_int(c, "dstw", out_width, 0);
  av_opt_set_int(c, "dsth", out_height, 0);
  av_opt_set_int(c, "dst_format", out, 0);
  av_opt_set_int(c, "sws_flags", SWS_BICUBIC, 0);
  av_opt_set_int(c, "threads", kScaleThreads, 0);
  if (sws_init_context(c, nullptr, nullptr) < 0) {
    sws_freeContext(c);
    return nullptr;
  }
  return c;
}

// One row of bytes with each repeated `sx` (2 to 8) times, by overlapping 8-byte stores; `out`
// has room for 8 bytes past the row.
void repeat_bytes(const uint8_t* src, int w, int sx, uint8_t* out) {
  for (int x = 0; x < w; ++x, out += sx) {
    const uint64_t v = src[x] * 0x0101010101010101ULL;
    std::memcpy(out, &v, sizeof v);
  }
}

// One row of 4-byte pixels with each repeated `sx` times.
void repeat_pixels(const uint8_t* src, int w, int sx, uint8_t* out) {
  for (int x = 0; x < w; ++x, src += 4)
    for (int k = 0; k < sx; ++k, out += 4) std::memcpy(out, src, 4);
}

// A `w` by `h` plane of `size`-byte samples (1, or 4 for packed RGB), each repeated `sx` by `sy`
// times; `row` is scratch of w * sx * size + 8 bytes.
void repeat_plane(const uint8_t* plane, int w, int h, int size, int sx, int sy, uint8_t* dst, int stride,
                  uint8_t* row) {
  const auto in_width = static_cast<std::size_t>(w) * size;
  const auto width = in_width * sx;
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = plane + y * in_width;
    uint8_t* out = dst + static_cast<std::ptrdiff_t>(y) * sy * stride;
    if (sx == 1) {
      std::memcpy(out, src, width);
    } else {
      if (size == 4) {
        repeat_pixels(src, w, sx, row);
      } else if (sx <= 8) {
        repeat_bytes(src, w, sx, row);
      } else {
        for (int x = 0; x < w; ++x) std::memset(row + static_cast<std::ptrdiff_t>(x) * sx, src[x], sx);
      }
      std::memcpy(out, row, width);
    }
    for (int r = 1; r < sy; ++r) std::memcpy(out + static_cast<std::ptrdiff_t>(r) * stride, out, width);
  }
}

}  // namespace

FrameScaler::FrameScaler(int width, int height, int format)
    : width_(width),
      height_(height),
      format_(format),
      packed_(format == AV_PIX_FMT_BGR0),
      subsampled_(format == AV_PIX_FMT_YUV420P) {}

FrameScaler::~FrameScaler() {
  release(graphics_);
  release(text_);
}

void FrameScaler::release(Path& p) {
  sws_freeContext(p.resize);
  av_frame_free(&p.repeated);
  p.resize = nullptr;
  p.src_width = 0;
}

FrameScaler::Path* FrameScaler::path_for(int width, int height) {
  Path& p = width == kTextPixelWidth && height == kTextPixelHeight ? text_ : graphics_;
  if (p.src_width == width && p.src_height == height) return &p;
  release(p);
  p.sx = repeat(width_, width);
  p.sy = repeat(height_, height);
  p.exact = p.sx * width == width_ && p.sy * height == height_;
  p.planes.resize(static_cast<std::size_t>(width) * height * (packed_ ? 4 : 3));
  p.row.resize(static_cast<std::size_t>(width) * p.sx * (packed_ ? 4 : 1) + 8);
  if (p.exact && subsampled_) {
    const int cw = width_ / 2;
    p.chroma_columns.resize(static_cast<std::size_t>(cw) * 2);
    for (int x = 0; x < cw; ++x) {
      p.chroma_columns[static_cast<std::size_t>(x)] = static_cast<uint16_t>(2 * x / p.sx);
      p.chroma_columns[static_cast<std::size_t>(cw + x)] = static_cast<uint16_t>((2 * x + 1) / p.sx);
    }
  }
  if (!p.exact) {
    const auto full = static_cast<AVPixelFormat>(subsampled_ ? AV_PIX_FMT_YUV444P : format_);
    p.resize = smooth_scaler(width * p.sx, height * p.sy, full, width_, height_, static_cast<AVPixelFormat>(format_));
    p.repeated = av_frame_alloc();
    if (p.repeated != nullptr) {
      p.repeated->format = full;
      p.repeated->width = width * p.sx;
      p.repeated->height = height * p.sy;
      if (av_frame_get_buffer(p.repeated, 0) < 0) av_frame_free(&p.repeated);
    }
    if (p.resize == nullptr || p.repeated == nullptr) {
      release(p);
      return nullptr;
    }
  }
  p.src_width = width;
  p.src_height = height;
  return &p;
}

// The image at its own size: planar Y, Cb, Cr, or the packed B, G, R, 0 of a bgr0 frame.
void FrameScaler::split(const uint8_t* rgb, Path& p) const {
  const std::size_t n = static_cast<std::size_t>(p.src_width) * p.src_height;
  uint8_t* a = p.planes.data();
  if (packed_) {
    for (std::size_t i = 0; i < n; ++i, rgb += 3, a += 4) {
      a[0] = rgb[2];
      a[1] = rgb[1];
      a[2] = rgb[0];
      a[3] = 0;
    }
    return;
  }
  uint8_t* b = a + n;
  uint8_t* c = b + n;
  for (std::size_t i = 0; i < n; ++i, rgb += 3) {
    const int r = rgb[0];
    const int g = rgb[1];
    const int bl = rgb[2];
    a[i] = to8(16, kYr * r + kYg * g + kYb * bl);
    b[i] = to8(128, kUr * r + kUg * g + kUb * bl);
    c[i] = to8(128, kVr * r + kVg * g + kVb * bl);
  }
}

// The image's planes (or its packed pixels) repeated `sx` by `sy` into `data`: the first plane
// alone, or all three when `all`.
void FrameScaler::repeat_planes(Path& p, uint8_t* const* data, const int* linesize, bool all) const {
  const int w = p.src_width;
  const int h = p.src_height;
  if (packed_) {
    repeat_plane(p.planes.data(), w, h, 4, p.sx, p.sy, data[0], linesize[0], p.row.data());
    return;
  }
  const std::size_t n = static_cast<std::size_t>(w) * h;
  for (int c = 0; c < (all ? 3 : 1); ++c)
    repeat_plane(p.planes.data() + c * n, w, h, 1, p.sx, p.sy, data[c], linesize[c], p.row.data());
}

// yuv420p's chroma of the repeated image: the mean of each 2 by 2 block. Chroma sample (X, Y)
// covers frame pixels 2X, 2X + 1 of rows 2Y, 2Y + 1: image columns (2X) / sx, (2X + 1) / sx of
// rows (2Y) / sy, (2Y + 1) / sy.
void FrameScaler::subsample_chroma(const Path& p, AVFrame* out) const {
  const int w = p.src_width;
  const std::size_t n = static_cast<std::size_t>(w) * p.src_height;
  const int cw = width_ / 2;
  const int ch = height_ / 2;
  const uint16_t* left = p.chroma_columns.data();
  const uint16_t* right = left + cw;
  for (int c = 1; c < 3; ++c) {
    const uint8_t* plane = p.planes.data() + c * n;
    const int stride = out->linesize[c];
    int last0 = -1;
    int last1 = -1;
    for (int y = 0; y < ch; ++y) {
      const int r0 = 2 * y / p.sy;
      const int r1 = (2 * y + 1) / p.sy;
      uint8_t* row = out->data[c] + static_cast<std::ptrdiff_t>(y) * stride;
      if (r0 == last0 && r1 == last1) {
        std::memcpy(row, row - stride, cw);
        continue;
      }
      last0 = r0;
      last1 = r1;
      const uint8_t* a = plane + static_cast<std::size_t>(r0) * w;
      const uint8_t* b = plane + static_cast<std::size_t>(r1) * w;
      for (int x = 0; x < cw; ++x)
        row[x] = static_cast<uint8_t>((a[left[x]] + a[right[x]] + b[left[x]] + b[right[x]] + 2) >> 2);
    }
  }
}

bool FrameScaler::convert(const uint8_t* rgb, int width, int height, AVFrame* out) {
  Path* p = path_for(width, height);
  if (p == nullptr || out == nullptr) return false;
  split(rgb, *p);
  if (p->exact) {
    repeat_planes(*p, out->data, out->linesize, !subsampled_);
    if (subsampled_) subsample_chroma(*p, out);
    return true;
  }
  // Repeated at full resolution, then scaled smoothly to the frame.
  repeat_planes(*p, p->repeated->data, p->repeated->linesize, true);
  return sws_scale_frame(p->resize, out, p->repeated) >= 0;
}

}  // namespace plat
