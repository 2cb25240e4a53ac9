// gifwriter: an animated GIF of palette pictures, each shown for its own number of hundredths, looping.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "../io/atomic_file.h"
#include "avio_output.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace plat {

// 8-bit palette pictures (at most 256 colours each, so every pixel is kept exactly) through FFmpeg's
// GIF encoder and muxer, which store a picture's palette only where it differs from the first and
// code only the rectangle that changed. The file plays for ever. It appears under PATH only when
// finish() completes it (see AtomicFile); destroying an unfinished writer leaves none.
class GifWriter {
 public:
  // A picture's colours, 0xRRGGBB.
  using Palette = std::array<uint32_t, 256>;

  GifWriter() = default;
  ~GifWriter();
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  // Sets up the encoder and creates the temporary file; false with one line in `error`.
  bool open(const std::string& path, int width, int height, Naming naming, std::string& error);
  // The next picture, `width` by `height` indices into `palette`, shown for `hundredths` (at least 1).
  bool write(const uint8_t* indices, const Palette& palette, int hundredths);
  // Completes the file and renames it into place.
  bool finish();
  const std::string& error() const { return error_; }

 private:
  bool encode(AVFrame* frame);
  bool fail(const std::string& what, int code);
  void close();

  std::string path_;  // for messages
  std::string error_;
  int width_ = 0, height_ = 0;
  AvioOutput output_;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVStream* stream_ = nullptr;
  AVFrame* picture_ = nullptr;
  AVPacket* packet_ = nullptr;
  int64_t pts_ = 0;  // in hundredths
  int last_ = 1;     // the last picture's length
};

}  // namespace plat
