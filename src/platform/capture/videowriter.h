// videowriter: a video file through FFmpeg's libraries: H.264 and AAC in MP4, or FFV1 and FLAC in Matroska.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "../common/screen_shape.h"
#include "avio_output.h"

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
class VideoWriter {
 public:
  // What the file holds: H.264 (yuv420p, or yuv444p, which some players cannot play) with AAC in
  // MP4; or the lossless archival form, FFV1 (RGB, every frame a keyframe) with FLAC in Matroska.
  enum class Format { h264_420, h264_444, ffv1 };
  // The encoder's threads at most (H.264 frame threads, FFV1 slices; half as many for frames of
  // more than 8 million samples), which with H.264's fixed look-ahead bounds the frames it holds,
  // and so its memory.
  static constexpr int kMaxThreads = 4;

  struct Settings {
    Format format = Format::h264_420;
    int width = kDefaultVideoWidth;
    int height = kDefaultVideoHeight;
    int fps = kStandardFps;
    int sample_rate = 44100;
    int channels = 2;
    // The shape of a pixel (width to height), stored in the file for players; 1:1 when 0.
    int aspect_num = 0, aspect_den = 0;
    Naming naming = Naming::given;  // made_up: a name the program chose, never written through a link
  };

  VideoWriter() = default;
  ~VideoWriter();
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  // Sets up both encoders and creates the temporary file; false with one line in `error`.
  bool open(const std::string& path, const Settings& settings, std::string& error);
  // The picture of the next frame in pixel_format() at the output size, ready for the caller to
  // fill; it still holds the last picture written.
  AVFrame* picture();
  // The pictures' AVPixelFormat: yuv420p, yuv444p or bgr0.
  int pixel_format() const;
  // Encodes picture() as the next frame.
  bool write_picture();
  // Appends `count` interleaved frames of audio.
  bool write_audio(const int16_t* samples, std::size_t count);
  // Flushes both encoders, completes the file and renames it into place.
  bool finish();
  // The first error, as one line ("" while all is well).
  const std::string& error() const { return error_; }

 private:
  bool open_video(const Settings& s);
  void set_up_h264(const Settings& s);  // the encoder's options, before it opens
  void set_up_ffv1();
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
  int64_t samples_out_ = 0;
};

}  // namespace plat
