// videoexport: the encoding thread, which turns screens into frames as the timeline passes them.
#include "videoexport.h"

#include <algorithm>
#include <cmath>

#include "../common/rgb.h"

namespace plat {

namespace {

// Takes screens and audio under one lock and encodes them on a worker thread. screen() and audio()
// queue their input; work() drains it, releasing the lock while it encodes. The audio received
// serves as the clock that tells when a frame can no longer change. open() comes first, as it
// starts the thread; finish() fixes the end, joins the thread and completes the file.
constexpr std::size_t kMaxQueued = 16;  // screens waiting for the encoder before screen() waits

}  // namespace

VideoExport::~VideoExport() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  drained_.notify_all();
  if (worker_.joinable()) worker_.join();
}

bool VideoExport::open(const std::string& path, const Settings& settings, std::string& error) {
  settings_ = settings;
  if (!writer_.open(path, settings, error)) return false;
  // The scaler needs the encoder's pixel format, known once the writer is open. The thread uses
  // both, so it starts last.
  scaler_ = std::make_unique<FrameScaler>(settings.width, settings.height, writer_.pixel_format());
  worker_ = std::thread([this] { work(); });
  return true;
}

void VideoExport::screen(ScreenImage image) {
  std::unique_lock<std::mutex> hold(lock_);
  drained_.wait(hold, [this] { return queue_.size() < kMaxQueued || failed_ || stopping_; });
  if (failed_ || stopping_) return;
  queue_.push_back(image);
  hold.unlock();
  wake_.notify_one();
}

void VideoExport::audio(const int16_t* samples, std::size_t count) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (audio_end_ >= 0) return;  // the timeline has ended
    audio_received_ += static_cast<int64_t>(count);
    if (failed_) return;
    pending_audio_.insert(pending_audio_.end(), samples, samples + count * settings_.channels);
  }
  wake_.notify_one();
}

bool VideoExport::finish(double end_seconds, std::string& error) {
  if (!worker_.joinable()) {
    error = "the video was not opened";
    return false;
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    const auto end = static_cast<int64_t>(std::llround(end_seconds * settings_.sample_rate));
    // At 48000 Hz with 70000 frames received, an end of 1.5 s gives 72000, so 2000 frames of
    // silence follow; an earlier end does not cut the audio.
    audio_end_ = std::max(audio_received_, end);
    const auto silence =
        static_cast<std::size_t>(audio_end_ - audio_received_) * static_cast<std::size_t>(settings_.channels);
    if (!failed_) pending_audio_.resize(pending_audio_.size() + silence, 0);
  }
  wake_.notify_all();
  worker_.join();
  // The thread has ended, so its state can be read without the lock. After a failure the writer's
  // finish() is skipped, as it could still commit the file.
  if (failed_ || !writer_.finish()) {
    error = !writer_.error().empty() ? writer_.error() : failure_;
    return false;
  }
  return true;
}

// Frame `frame` may be encoded once no screen for its moment can still come.
bool VideoExport::frame_due(int64_t frame) const {
  const int64_t rate = settings_.sample_rate;
  const int64_t fps = settings_.fps;
  // Screens come in time order, so one past the frame's moment rules out another for it; one at
  // exactly that moment does not.
  if (!queue_.empty() && queue_.back().seconds > frame_seconds(frame)) return true;
  // Cross-multiplied to stay in integers: at 48000 Hz and 60 fps, frame 30 is due from 24001 audio
  // frames on, and an end at 48000 gives frames 0 to 59.
  if (frame * rate < audio_received_ * fps) return true;
  return audio_end_ >= 0 && frame * rate < audio_end_ * fps;
}

bool VideoExport::done() const { return audio_end_ >= 0 && pending_audio_.empty() && !frame_due(next_frame_); }

void VideoExport::work() {
  std::unique_lock<std::mutex> hold(lock_);
  while (!stopping_ && !done()) {
    if (failed_) {
      queue_.clear();  // nothing more is written; keep the producers going
      pending_audio_.clear();
      drained_.notify_all();
      // Frames no longer advance after a failure, so done() might never turn true.
      if (audio_end_ >= 0) break;
    } else if (!pending_audio_.empty()) {
      encode_audio(hold);
      continue;
    } else if (frame_due(next_frame_)) {
      encode_frame(hold);
      continue;
    } else if (drop_superseded()) {
      continue;
    }
    wake_.wait(hold);
  }
}

// Screens that a later one replaces before the next frame's moment are never shown.
bool VideoExport::drop_superseded() {
  const double at = frame_seconds(next_frame_);
  bool dropped = false;
  // The frame is not due here, so no queued screen lies past its moment and just the newest stays.
  // This makes room for a producer blocked in screen().
  while (queue_.size() >= 2 && queue_[1].seconds <= at) {
    current_ = queue_.front();
    queue_.pop_front();
    dropped = true;
  }
  if (dropped) drained_.notify_all();
  return dropped;
}

void VideoExport::encode_audio(std::unique_lock<std::mutex>& hold) {
  std::vector<int16_t> block;
  // Taking the whole buffer lets audio() fill an empty one while this block is encoded.
  block.swap(pending_audio_);
  hold.unlock();
  const bool ok = writer_.write_audio(block.data(), block.size() / settings_.channels);
  hold.lock();
  if (!ok) failed_ = true;
}

void VideoExport::encode_frame(std::unique_lock<std::mutex>& hold) {
  const double at = frame_seconds(next_frame_);
  bool took = false;
  while (!queue_.empty() && queue_.front().seconds <= at) {
    current_ = queue_.front();
    queue_.pop_front();
    took = true;
  }
  if (took) drained_.notify_all();
  hold.unlock();
  int width = 0;
  int height = 0;
  rgb_.swap(last_rgb_);
  current_.to_rgb(at, rgb_, width, height);
  // A screen that looks as the last frame did is already in the picture.
  AVFrame* picture = writer_.picture();
  // Comparing the RGB also catches a cursor blink, which changes the image without a new screen.
  const bool same = next_frame_ > 0 && rgb_ == last_rgb_;
  bool converted = same;
  if (!same && look_) {
    // The look at the video's size, which is a whole number of rows a line tall.
    const double since = at - current_.text_since;
    const crt::ScreenFrame f =
        current_.text ? crt::text_frame(current_.console, cursor_blink_on(std::chrono::duration<double>(since)))
                      : crt::graphics_frame(current_.video);
    const std::vector<uint8_t>& drawn = crt_.draw(f.view(), mask_, {settings_.width, settings_.height});
    converted = scaler_->convert(drawn.data(), settings_.width, settings_.height, picture);
  } else if (!same) {
    converted = scaler_->convert(rgb_.data(), width, height, picture);
  }
  // An unchanged picture is written too, since write_picture() moves the timestamp on by one
  // frame.
  const bool ok = converted && writer_.write_picture();
  if (progress_) progress_(next_frame_ + 1, frame_seconds(next_frame_ + 1));
  hold.lock();
  ++next_frame_;
  if (!converted) failure_ = "cannot convert the screen to the video's size";
  if (!ok) failed_ = true;
}

}  // namespace plat
