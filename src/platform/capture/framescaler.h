// framescaler: screen images (RGB888) into video frames of one size and pixel format, pixels repeated.
#pragma once

#include <cstdint>
#include <vector>

struct AVFrame;
struct SwsContext;

namespace plat {

// Turns RGB888 screen images into frames of one size in one of three pixel formats: yuv420p or
// yuv444p (BT.601 matrix, limited range, for H.264) or bgr0 (the RGB samples as they are, for
// lossless video). Each pixel is repeated to the largest whole multiple of the image that fits
// (5 by 6 for 320 by 200 in 1600 by 1200); when that fills the frame the frame is written
// straight from the image, chroma averaged over each 2 by 2 block for yuv420p. When it does not,
// the repeated image is scaled smoothly to the size.
class FrameScaler {
 public:
  // `format` is an AVPixelFormat: AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV444P or AV_PIX_FMT_BGR0.
  FrameScaler(int width, int height, int format);
  ~FrameScaler();
  FrameScaler(const FrameScaler&) = delete;
  FrameScaler& operator=(const FrameScaler&) = delete;

  // Which whole multiple of a `width` by `height` image the frames repeat each pixel to.
  static int repeat(int frame_size, int image_size) { return frame_size >= image_size ? frame_size / image_size : 1; }

  // Fills `out` (the scaler's size and format); false when the smooth scaler cannot be set up.
  bool convert(const uint8_t* rgb, int width, int height, AVFrame* out);

 private:
  // What one image size needs: its three planes, and for the smooth path the repeated planes
  // and the scaler from them to the frame.
  struct Path {
    int src_width = 0, src_height = 0;  // the screen image
    int sx = 1, sy = 1;                 // the whole multiple each pixel is repeated to
    bool exact = false;                 // the repeated image is the frame's size
    std::vector<uint8_t> planes;        // the image at its own size: three planes, or packed pixels
    std::vector<uint8_t> row;           // one repeated row, with room to spare
    // yuv420p: the image columns under chroma column X, left (2X / sx) then right ((2X + 1) / sx).
    std::vector<uint16_t> chroma_columns;
    SwsContext* resize = nullptr;  // smooth path: repeated planes to the frame
    AVFrame* repeated = nullptr;   // smooth path: the repeated planes
  };
  static void release(Path& p);
  Path* path_for(int width, int height);
  void split(const uint8_t* rgb, Path& p) const;
  void repeat_planes(Path& p, uint8_t* const* data, const int* linesize, bool all) const;
  void subsample_chroma(const Path& p, AVFrame* out) const;

  int width_, height_;
  int format_;
  bool packed_;      // bgr0: one plane of 4-byte pixels
  bool subsampled_;  // yuv420p: chroma at half the size both ways
  Path graphics_, text_;
};

}  // namespace plat
