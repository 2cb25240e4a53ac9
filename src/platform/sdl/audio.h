// audio: an SDL audio device whose callback pulls the emulated chip's samples from the engine, at a volume.
#pragma once

#include <SDL.h>

#include <atomic>
#include <string>
#include <vector>

#include "../audio/engine.h"
#include "../audio/sound_source.h"

namespace plat {

// A gain that moves towards its target in a straight ramp: from silence to full volume (or back) in
// kFadeMilliseconds, smaller changes in proportion.
class Fader {
 public:
  static constexpr int kFadeMilliseconds = 30;

  Fader(int rate, float gain) : step_(1000.0f / (static_cast<float>(rate) * kFadeMilliseconds)), gain_(gain) {}
  // Scales `count` interleaved stereo frames in place, moving the gain one step per frame.
  void apply(int16_t* frames, std::size_t count, float target);
  float gain() const { return gain_; }

 private:
  float step_;
  float gain_;
};

// 44100 Hz, 16-bit stereo, blocks of kFrames; the engine runs the timer's ticks inside each block.
// What the device plays passes a gain that moves in short ramps, so that pausing, muting and volume
// steps never click; at full volume the engine's samples go out unchanged.
class AudioDevice {
 public:
  static constexpr int kFrames = 1024;  // 23.2 ms per block

  AudioDevice() = default;
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Opens the default device at `gain` (0 to 1) and starts it playing `source`; false with the
  // reason in `error`.
  bool open(SoundSource& source, double gain, std::string& error);
  // From the next block on the callback takes nothing from its source (no samples, no ticks: the
  // timer is the caller's): the sound fades out over the last block played, backwards, so that it
  // goes on from its last sample. Returns once a callback in progress has ended.
  void hold();
  // The callback plays `source` from its next block, fading in (while paused, from the resume).
  void play(SoundSource& source);
  // The volume to ramp to, 0 to 1 (0 for muted); the capture of the run's audio never hears it.
  void set_gain(double gain);
  // Not running: the sound fades out, then the engine, so the timer too, stands still until the
  // device runs again, and fades in from where it stopped.
  void set_running(bool running);
  // Not running and faded out: the callback plays silence and runs no ticks. Read from any thread.
  bool still() const { return still_.load(); }
  // Stops the callback for good; after this the engine may go.
  void close();
  bool is_open() const { return device_ != 0; }

 private:
  static void callback(void* user, Uint8* stream, int bytes);
  void fill(int16_t* out, std::size_t frames);

  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
  SoundSource* source_ = nullptr;  // changed under the device's lock
  bool held_ = false;              // likewise
  std::atomic<float> target_{1.0f};
  std::atomic<bool> running_{true};
  std::atomic<bool> still_{false};
  Fader fader_{AudioEngine::kRate, 1.0f};  // the callback's own
  std::vector<int16_t> last_;              // the last block played, for a hold's fade
  bool faded_ = false;                     // the hold's fade has been played
};

// Before the device opens: the system's sound library says nothing of its own (SDL reports what
// goes wrong; on Linux, ALSA's own lines for a machine with no sound card would bury that one line).
void quiet_sound_system();

}  // namespace plat
