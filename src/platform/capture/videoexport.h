// videoexport: the run's screens and audio on one timeline, encoded to a video file on a thread of its own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../crt/crt_image.h"
#include "framescaler.h"
#include "screenimage.h"
#include "videowriter.h"

namespace plat {

// Frame n of the video, at n / fps seconds, shows the latest screen given for a moment no later
// than that. A frame is encoded once what comes after it is known: a later screen has been given,
// or the audio has reached its moment, or the export ends. The audio is the timeline: it starts
// at 0 and the video ends with it, so both streams last the same to within one frame.
class VideoExport {
 public:
  using Settings = VideoWriter::Settings;
  // After each encoded frame, on the encoding thread: frames so far, and their seconds.
  using Progress = std::function<void(int64_t frames, double seconds)>;

  VideoExport() = default;
  ~VideoExport();  // an unfinished export stops and leaves no file
  VideoExport(const VideoExport&) = delete;
  VideoExport& operator=(const VideoExport&) = delete;

  // Creates the file (under its temporary name) and starts the encoding thread.
  bool open(const std::string& path, const Settings& settings, std::string& error);
  void set_progress(Progress progress) { progress_ = std::move(progress); }
  // Each frame with the CRT look with `mask`, drawn at the video's size (400 × rows tall).
  void set_look(crt::Mask mask) {
    look_ = true;
    mask_ = mask;
  }

  // The screen from image.seconds on. Calls come in time order; waits while the encoder is far behind.
  void screen(ScreenImage image);
  // The next `count` interleaved frames of the run's audio, from any one thread.
  void audio(const int16_t* samples, std::size_t count);
  // Ends the timeline at the audio's end or at `end_seconds`, whichever is later (silence fills
  // up to it), encodes the rest and completes the file. false with one line in `error`.
  bool finish(double end_seconds, std::string& error);

  const Settings& settings() const { return settings_; }
  // After finish(): the frames written and the timeline's length in seconds.
  int64_t frames() const { return next_frame_; }
  double seconds() const { return static_cast<double>(audio_end_) / settings_.sample_rate; }

 private:
  void work();
  // With the lock held; each releases it while it encodes.
  void encode_frame(std::unique_lock<std::mutex>& hold);
  void encode_audio(std::unique_lock<std::mutex>& hold);
  bool frame_due(int64_t frame) const;
  bool drop_superseded();
  bool done() const;
  double frame_seconds(int64_t frame) const { return static_cast<double>(frame) / settings_.fps; }

  Settings settings_;
  VideoWriter writer_;
  std::unique_ptr<FrameScaler> scaler_;
  Progress progress_;

  std::mutex lock_;
  std::condition_variable wake_;     // new input, or the end
  std::condition_variable drained_;  // the encoder took screens off the queue
  std::deque<ScreenImage> queue_;
  std::vector<int16_t> pending_audio_;
  int64_t audio_received_ = 0;  // frames of audio given so far
  int64_t audio_end_ = -1;      // set by finish(): where the timeline ends, in audio frames
  bool stopping_ = false;       // destroyed before finish(): drop everything
  bool failed_ = false;
  std::string failure_;  // what failed outside the writer

  // The encoding thread's own.
  ScreenImage current_;
  int64_t next_frame_ = 0;
  std::vector<uint8_t> rgb_;
  std::vector<uint8_t> last_rgb_;  // the screen of the frame before
  bool look_ = false;
  crt::Mask mask_ = crt::Mask::grille;
  crt::CrtImage crt_;
  std::thread worker_;
};

}  // namespace plat
