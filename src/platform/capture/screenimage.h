// screenimage: what the display shows at a moment, kept apart from the PC, and scaled into a video frame.
#pragma once

#include <cstdint>
#include <vector>

#include "../machine/textscreen.h"
#include "../machine/video.h"

struct AVFrame;
struct SwsContext;

namespace plat {

// A copy of the screen: the graphics mode's frame memory and colours, or the text console.
struct ScreenImage {
  double seconds = 0.0;  // the moment on the run's timeline from which the display shows it
  bool text = false;
  double text_since = 0.0;  // text: when the text mode was set (the cursor blinks from there)
  Video video;
  TextScreen console;

  static ScreenImage graphics_of(const Video& video, double seconds);
  static ScreenImage text_of(const TextScreen& console, double seconds, double since);
  // The image as RGB888 (320 by 200, or 640 by 400 for text) at the moment `seconds`.
  void to_rgb(double seconds, std::vector<uint8_t>& rgb, int& width, int& height) const;
};

// Turns RGB888 screen images into yuv420p frames of one size: each pixel repeated to the largest
// whole multiple of the image that fits (5 by 6 for 320 by 200 in 1600 by 1200), and that scaled
// smoothly to the size when it does not fill it.
class FrameScaler {
 public:
  FrameScaler(int width, int height) : width_(width), height_(height) {}
  ~FrameScaler();
  // Which whole multiple of a `width` by `height` image the frames repeat each pixel to.
  static int repeat(int frame_size, int image_size) { return frame_size >= image_size ? frame_size / image_size : 1; }
  FrameScaler(const FrameScaler&) = delete;
  FrameScaler& operator=(const FrameScaler&) = delete;

  // Fills `out` (yuv420p, the scaler's size); false when the converter cannot be set up.
  bool convert(const uint8_t* rgb, int width, int height, AVFrame* out);

 private:
  // The image's colours become planar YUV at its own size, the planes are repeated, and the
  // repeated planes are subsampled (and scaled when needed) to the frame.
  struct Path {
    int src_width = 0, src_height = 0;  // the screen image
    int mid_width = 0, mid_height = 0;  // after repeating pixels
    SwsContext* colours = nullptr;      // RGB888 to YUV 4:4:4, same size
    SwsContext* resize = nullptr;       // YUV 4:4:4 at the repeated size to the frame's 4:2:0
    std::vector<uint8_t> yuv;           // the image's three planes
    AVFrame* repeated = nullptr;        // the repeated three planes
  };
  void release(Path& p);
  Path* path_for(int width, int height);

  int width_, height_;
  Path graphics_, text_;
};

}  // namespace plat
