// mp4writer: an MP4 file of H.264 video (yuv420p) and AAC audio through FFmpeg's libraries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "../io/avio_output.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct AVPacket;
struct AVAudioFifo;
struct SwrContext;

namespace plat {

// Frames go in one at a time with consecutive times (frame n at n / fps); audio goes in as
// interleaved 16-bit samples from time 0. The file appears under PATH only when finish()
// completes it (see AtomicFile); destroying an unfinished writer leaves none.
class Mp4Writer {
 public:
  struct Settings {
    int width = 1600;
    int height = 1200;
    int fps = 35;
    int sample_rate = 44100;
    int channels = 2;
  };

  Mp4Writer() = default;
  ~Mp4Writer();
  Mp4Writer(const Mp4Writer&) = delete;
  Mp4Writer& operator=(const Mp4Writer&) = delete;

  // Sets up both encoders and creates the temporary file; false with one line in `error`.
  bool open(const std::string& path, const Settings& settings, std::string& error);
  // The picture of the next frame, yuv420p at the output size, ready for the caller to fill.
  AVFrame* picture();
  // Encodes picture() as the next frame.
  bool write_picture();
  // Appends `count` interleaved frames of audio.
  bool write_audio(const int16_t* samples, std::size_t count);
  // Flushes both encoders, completes the file and renames it into place.
  bool finish();
  // The first error, as one line ("" while all is well).
  const std::string& error() const { return error_; }
  int64_t frames() const { return next_pts_; }
  int64_t samples() const { return samples_in_; }

 private:
  bool open_video(const Settings& s);
  bool open_audio(const Settings& s);
  bool encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame);
  bool drain_audio(bool final);
  bool fail(const std::string& what, int code);
  const char* movflags() const;
  void close();

  std::string path_;  // for messages
  std::string error_;
  AvioOutput output_;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  AVStream* video_stream_ = nullptr;
  AVStream* audio_stream_ = nullptr;
  AVFrame* picture_ = nullptr;
  AVFrame* sound_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVAudioFifo* fifo_ = nullptr;
  SwrContext* resampler_ = nullptr;
  int64_t next_pts_ = 0;
  int64_t samples_in_ = 0;
  int64_t samples_out_ = 0;
  bool finished_ = false;
};

}  // namespace plat
