// audio: the device's callback, the gain's ramps, the pause and the close.
#include "audio.h"

#include <algorithm>
#include <cmath>

namespace plat {

AudioDevice::~AudioDevice() { close(); }

bool AudioDevice::open(SoundSource& source, double gain, std::string& error) {
  quiet_sound_system();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  subsystem_ = true;
  source_ = &source;
  held_ = false;
  fader_ = Fader(source.rate(), static_cast<float>(std::clamp(gain, 0.0, 1.0)));
  target_.store(fader_.gain());
  running_.store(true);
  SDL_AudioSpec want{};
  want.freq = source.rate();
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

void AudioDevice::hold() {
  if (device_ == 0) return;
  SDL_LockAudioDevice(device_);  // waits for a callback in progress
  held_ = true;
  faded_ = false;
  SDL_UnlockAudioDevice(device_);
}

void AudioDevice::play(SoundSource& source) {
  if (device_ == 0) return;
  SDL_LockAudioDevice(device_);
  source_ = &source;
  held_ = false;
  fader_ = Fader(source.rate(), 0.0f);  // from silence, up to the volume
  SDL_UnlockAudioDevice(device_);
}

void AudioDevice::close() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);  // waits for a callback in progress
  device_ = 0;
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystem_ = false;
  source_ = nullptr;
}

void AudioDevice::callback(void* user, Uint8* stream, int bytes) {
  const auto frames = static_cast<std::size_t>(bytes) / (sizeof(int16_t) * AudioEngine::kChannels);
  static_cast<AudioDevice*>(user)->fill(reinterpret_cast<int16_t*>(stream), frames);
}

void AudioDevice::fill(int16_t* out, std::size_t frames) {
  constexpr auto ch = static_cast<std::size_t>(AudioEngine::kChannels);
  const std::size_t samples = frames * ch;
  if (held_) {
    still_.store(true);
    std::fill(out, out + samples, int16_t{0});
    if (faded_) return;
    faded_ = true;
    // The last block backwards begins with the sample played last; it fades out to silence.
    const std::size_t n = std::min(frames, last_.size() / ch);
    for (std::size_t i = 0; i < n; ++i) {
      const float gain = fader_.gain() * static_cast<float>(n - i) / static_cast<float>(n);
      for (std::size_t c = 0; c < ch; ++c)
        out[i * ch + c] = static_cast<int16_t>(std::lround(static_cast<float>(last_[(n - 1 - i) * ch + c]) * gain));
    }
    return;
  }
  const bool running = running_.load();
  const float target = running ? target_.load() : 0.0f;
  still_.store(!running && fader_.gain() == 0.0f);
  if (still_.load()) {
    std::fill(out, out + samples, int16_t{0});  // held: no samples, no ticks
    return;
  }
  source_->render(out, frames);
  last_.assign(out, out + samples);  // before the gain: the hold's fade applies the gain it reached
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
