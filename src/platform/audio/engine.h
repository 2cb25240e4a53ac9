// engine: the emulated chip's audio on the timer's timeline, pulled by a device or pushed by the ticks.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "../machine/oplbus.h"
#include "../machine/timer.h"
#include "oplchip.h"
#include "outputstage.h"
#include "release_tail.h"
#include "sound_source.h"

namespace plat {

// Owns the chip and generates 16-bit stereo PCM at `rate`, through the card's output stage before
// any sink or device hears it. Tick k of the standard timer falls at sample frame tick_position(k)
// (timer.h).
//
// Two ways to drive it, one per run:
// - pull: an audio device's callback calls render(); the timer's ticks run inside it at their
//   sample positions, before the samples that follow them. Nothing else may tick the timer.
// - push: drive_from_timer() renders up to each tick's position before that tick's handler runs,
//   whoever ticks the timer (the headless clock, a timer thread); finish() renders the tail.
// Chip writes (write(), or the bus after listen()) may come from any thread.
class AudioEngine final : public SoundSource {
 public:
  static constexpr int kRate = 44100;
  static constexpr int kChannels = OplChip::kChannels;
  static constexpr int kTailSeconds = ReleaseTail::kTailSeconds;  // the longest release tail after begin_tail()
  static constexpr int kQuietLevel = ReleaseTail::kQuietLevel;
  static constexpr int kQuietMilliseconds = ReleaseTail::kQuietMilliseconds;
  static constexpr int kTailFadeMilliseconds = ReleaseTail::kTailFadeMilliseconds;
  // One call per block of frames that the run's audio holds, in order (a capture such as a WAV).
  using Sink = std::function<void(const int16_t* frames, std::size_t count)>;

  // A reset chip, then the platform's set-up write (opl2::setup_write), straight to the chip, not
  // through the bus.
  AudioEngine(OplCore core, bool waveforms, Timer& timer, int rate = kRate);
  ~AudioEngine() override;
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  static uint64_t tick_position(uint64_t tick, int rate) { return plat::tick_position(tick, rate); }
  int rate() const override { return rate_; }

  // Chip writes.
  void write(uint8_t reg, uint8_t val);
  // Every register write on the bus goes to the chip (until this engine is destroyed).
  void listen(OplBus& bus);

  // Before the stream starts: the capture, and whether the device hears silence instead.
  void set_sink(Sink sink) { sink_ = std::move(sink); }
  // Before the stream starts: one more capture of the same blocks, after the sink already set.
  void add_sink(Sink sink) {
    if (!sink_) {
      sink_ = std::move(sink);
      return;
    }
    sink_ = [first = std::move(sink_), second = std::move(sink)](const int16_t* f, std::size_t n) {
      first(f, n);
      second(f, n);
    };
  }
  bool has_sink() const { return static_cast<bool>(sink_); }
  void set_muted(bool muted) { muted_.store(muted); }

  // Pull: fills `frames` stereo frames, running the ticks that fall inside them.
  void render(int16_t* out, std::size_t frames) override;
  // Pull, before a device renders: the stream goes on from sample frame `position` (a run whose
  // clock was moved to a place of its timeline).
  void start_at(uint64_t position) { position_.store(position); }
  // Pull: the device's sound fades out over `fade` (the sink's does not), then falls silent.
  void fade_device(std::chrono::milliseconds fade);
  // The device's fade has been rendered, and one more silent block after it.
  bool device_faded() const { return device_faded_.load(); }
  // Pull: the device hears silence from now on and render() runs no more ticks; the calling
  // thread may then render the rest of the tail with finish().
  void release_device();

  // Push: from now on each tick first renders the audio up to its position into the sink.
  void drive_from_timer();
  // Push: detaches from the timer, then renders the release tail into the sink (if there is one).
  void finish();

  // The music has stopped: the sink gets the release tail until it has stayed below kQuietLevel
  // for kQuietMilliseconds, for kTailSeconds at most (faded out over the last kTailFadeMilliseconds).
  void begin_tail() { tail_requested_.store(true); }
  bool tail_finished() const { return tail_finished_.load(); }

  // Frames generated so far (the device's and the sink's stream position).
  uint64_t position() const { return position_.load(); }
  // Frames the sink has received.
  uint64_t captured() const { return captured_.load(); }
  // The output stage: what it clipped, and what the chip had clipped before it.
  const OutputStage& stage() const { return stage_; }

 private:
  struct Link;
  void produce(int16_t* out, std::size_t frames);
  std::size_t within_tail(int16_t* out, std::size_t frames);
  void fade_for_device(int16_t* out, std::size_t frames);
  void render_to(uint64_t target);

  Timer& timer_;
  int rate_;
  std::mutex chip_lock_;
  OplChip chip_;
  OutputStage stage_;
  Sink sink_;
  std::atomic<bool> muted_{false};
  std::atomic<uint64_t> position_{0};
  std::atomic<uint64_t> captured_{0};
  std::vector<int16_t> scratch_;
  bool pushing_ = false;
  // The device's fade: requested by any thread, run by the rendering one.
  std::mutex render_lock_;  // held by render(); release_device() waits for it
  bool released_ = false;
  std::atomic<uint64_t> device_fade_request_{0};
  std::atomic<bool> device_faded_{false};
  uint64_t device_fade_frames_ = 0;  // the fade's length, once it runs
  uint64_t device_fade_done_ = 0;    // frames of it rendered so far
  // Tail state: requested by any thread, run by the rendering one.
  std::atomic<bool> tail_requested_{false};
  std::atomic<bool> tail_finished_{false};
  bool tail_running_ = false;
  ReleaseTail tail_;
  std::shared_ptr<Link> link_;
};

}  // namespace plat
