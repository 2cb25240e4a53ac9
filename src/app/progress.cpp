// progress: the run's length from the song's schedule, and the export's bar and summary on stderr.
#include "progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "../demo/musik2.h"
#include "../demo/scenes.h"
#include "../platform/audio/engine.h"

namespace app {

namespace {

// Estimates the length of the whole run from the timer and the run's stage, and shows an export's
// progress on stderr. The bar takes its total from set_total(), an atomic that can change without
// the lock, while update() and done() hold the lock so that a redraw and the summary do not mix.
constexpr int kBarWidth = 30;
constexpr auto kRedraw = std::chrono::milliseconds(250);

std::string clock_text(double seconds) {
  const auto s = static_cast<long>(std::max(0.0, std::round(seconds)));
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

}  // namespace

double estimate_run_seconds(const plat::Timer& timer, const plat::RunState& run, const Options& o, int fps,
                            double now) {
  const double tail = plat::AudioEngine::kTailSeconds;
  const int64_t wait_start = run.wait_start_tick();
  const uint64_t ticks = timer.ticks();
  // Once the final wait has begun, the scenes' frame counts no longer matter: the end follows from
  // the install tick and the tick the wait began.
  if (wait_start >= 0) {
    if (!timer.installed()) return now + tail;  // the music has stopped
    const uint64_t installed = ticks - timer.ticks_since_install();
    return static_cast<double>(wait_end_tick(installed, static_cast<uint64_t>(wait_start))) * plat::kTickSeconds + tail;
  }
  const bool in_object = run.stage() == plat::kStageObject;
  const bool picture = (o.scene == "all" || o.scene == "picture") && !in_object;
  const bool object = o.scene == "all" || o.scene == "object";
  // Frames left in the picture: all before it starts, fewer by the current frame during it, none
  // once the object is on.
  const int64_t picture_left =
      picture ? demo::kPictureFrames - (run.stage() == plat::kStagePicture ? run.frame() : 0) : 0;
  const int64_t object_left = object ? demo::kObjectFrames - (in_object ? run.frame() : 0) : 0;
  const double install_at = now + static_cast<double>(picture_left) / fps;
  const double wait_at = install_at + static_cast<double>(object_left) / fps;
  // Before the music is installed, its start is taken to be the end of the picture; afterwards the
  // real install tick is recovered, so 1000 ticks with 400 since install gives 600.
  const uint64_t installed =
      timer.installed() ? ticks - timer.ticks_since_install() : static_cast<uint64_t>(install_at / plat::kTickSeconds);
  const auto wait_tick = static_cast<uint64_t>(wait_at / plat::kTickSeconds);
  const double end = static_cast<double>(wait_end_tick(installed, wait_tick)) * plat::kTickSeconds;
  return std::max(wait_at, end) + tail;
}

ProgressBar::ProgressBar(std::string path, int fps, bool terminal)
    : path_(std::move(path)), fps_(fps), terminal_(terminal) {}

double ProgressBar::elapsed() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

std::string ProgressBar::line(int64_t frames, double seconds, double elapsed) const {
  // The total is never below the frames done, so the share stays at most 1 and kBarWidth - filled
  // cannot go negative. With 450 of 1800 frames the share is 0.25, giving 7 marks and 25%.
  const int64_t total = std::max(total_.load(), frames);
  const double share = total > 0 ? static_cast<double>(frames) / static_cast<double>(total) : 0.0;
  const int filled = static_cast<int>(share * kBarWidth);
  const double speed = elapsed > 0 ? seconds / elapsed : 0.0;
  // At 30 fps those 1800 frames last 60 seconds; 15 of them done in 5 seconds is 3.0x, which
  // leaves 45 / 3 = 15 seconds.
  const double left = speed > 0 ? (static_cast<double>(total) / fps_ - seconds) / speed : 0.0;
  char text[256];
  std::snprintf(text, sizeof text, "flamecube: %s [%s%s] %3d%%  %lld/%lld frames  %.1fx real time  %s left",
                path_.c_str(), std::string(static_cast<std::size_t>(filled), '#').c_str(),
                std::string(static_cast<std::size_t>(kBarWidth - filled), '-').c_str(), static_cast<int>(share * 100),
                static_cast<long long>(frames), static_cast<long long>(total), speed, clock_text(left).c_str());
  return text;
}

void ProgressBar::update(int64_t frames, double seconds) {
  if (!terminal_) return;
  std::lock_guard<std::mutex> hold(lock_);
  const auto now = std::chrono::steady_clock::now();
  if (now - last_ < kRedraw) return;
  last_ = now;
  // The carriage return goes back over the old bar, and the escape clears what a longer earlier
  // line would leave behind.
  std::fprintf(stderr, "\r%s\x1b[K", line(frames, seconds, elapsed()).c_str());
  std::fflush(stderr);
}

void ProgressBar::done(int64_t frames, double seconds, int width, int height, std::optional<uintmax_t> bytes) {
  std::lock_guard<std::mutex> hold(lock_);
  const double spent = elapsed();
  char size[32] = "";
  if (bytes) std::snprintf(size, sizeof size, ", %.1f MB", static_cast<double>(*bytes) / 1e6);
  std::fprintf(stderr, "%sflamecube: wrote %s: %lld frames (%s) at %dx%d%s, %.1fx real time\n",
               terminal_ ? "\r\x1b[K" : "", path_.c_str(), static_cast<long long>(frames), clock_text(seconds).c_str(),
               width, height, size, spent > 0 ? seconds / spent : 0.0);
}

}  // namespace app
