// audio: the device's callback, the gain's ramps, the pause and the close.
#include "audio.h"

#include <algorithm>
#include <cmath>

namespace plat {

AudioDevice::~AudioDevice() { close(); }

bool AudioDevice::open(AudioEngine& engine, double gain, std::string& error) {
  quiet_sound_system();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  subsystem_ = true;
  engine_ = &engine;
  fader_ = Fader(engine.rate(), static_cast<float>(std::clamp(gain, 0.0, 1.0)));
  target_.store(fader_.gain());
  running_.store(true);
  SDL_AudioSpec want{};
  want.freq = engine.rate();
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(AudioEngine::kChannels);
  want.samples = kFrames;
  want.callback = &AudioDevice::callback;
  want.userdata = this;
  // No changes allowed: SDL converts to whatever the hardware wants, the engine's stream stays exact.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device_ == 0) {
    error = SDL_GetError();
    close();
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioDevice::set_gain(double gain) { target_.store(static_cast<float>(std::clamp(gain, 0.0, 1.0))); }

void AudioDevice::set_running(bool running) { running_.store(running); }

void AudioDevice::close() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);  // waits for a callback in progress
  device_ = 0;
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystem_ = false;
  engine_ = nullptr;
}

void AudioDevice::callback(void* user, Uint8* stream, int bytes) {
  const auto frames = static_cast<std::size_t>(bytes) / (sizeof(int16_t) * AudioEngine::kChannels);
  static_cast<AudioDevice*>(user)->fill(reinterpret_cast<int16_t*>(stream), frames);
}

void AudioDevice::fill(int16_t* out, std::size_t frames) {
  const bool running = running_.load();
  const float target = running ? target_.load() : 0.0f;
  still_.store(!running && fader_.gain() == 0.0f);
  if (still_.load()) {
    std::fill(out, out + frames * AudioEngine::kChannels, int16_t{0});  // held: no samples, no ticks
    return;
  }
  engine_->render(out, frames);
  fader_.apply(out, frames, target);
}

void Fader::apply(int16_t* frames, std::size_t count, float target) {
  if (gain_ == target && gain_ == 1.0f) return;  // full volume: the samples as they are
  for (std::size_t i = 0; i < count; ++i) {
    gain_ = gain_ < target ? std::min(target, gain_ + step_) : std::max(target, gain_ - step_);
    for (int c = 0; c < AudioEngine::kChannels; ++c) {
      int16_t& s = frames[i * AudioEngine::kChannels + static_cast<std::size_t>(c)];
      s = static_cast<int16_t>(std::lround(static_cast<float>(s) * gain_));
    }
  }
}

}  // namespace plat
