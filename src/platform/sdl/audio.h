// audio: an SDL audio device whose callback pulls the emulated chip's samples from the engine.
#pragma once

#include <SDL.h>

#include <string>

#include "../audio/engine.h"

namespace plat {

// 44100 Hz, 16-bit stereo, blocks of kFrames; the engine runs the timer's ticks inside each block.
class AudioDevice {
 public:
  static constexpr int kFrames = 1024;  // 23.2 ms per block

  AudioDevice() = default;
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Opens the default device and starts it; false with the reason in `error`.
  bool open(AudioEngine& engine, std::string& error);
  // Paused, the device plays silence and the callback, so the timer too, stands still.
  void pause(bool paused);
  // Stops the callback for good; after this the engine may go.
  void close();
  bool is_open() const { return device_ != 0; }
  // One block's length: the latency the device adds beyond its own buffering.
  double block_ms() const;

 private:
  static void callback(void* user, Uint8* stream, int bytes);

  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec have_{};
  bool subsystem_ = false;
};

}  // namespace plat
