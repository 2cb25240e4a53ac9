// audio: the device's callback, the pause and the close.
#include "audio.h"

namespace plat {

AudioDevice::~AudioDevice() { close(); }

bool AudioDevice::open(AudioEngine& engine, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  subsystem_ = true;
  SDL_AudioSpec want{};
  want.freq = engine.rate();
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(AudioEngine::kChannels);
  want.samples = kFrames;
  want.callback = &AudioDevice::callback;
  want.userdata = &engine;
  // No changes allowed: SDL converts to whatever the hardware wants, the engine's stream stays exact.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have_, 0);
  if (device_ == 0) {
    error = SDL_GetError();
    close();
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioDevice::pause(bool paused) {
  if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void AudioDevice::close() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);  // waits for a callback in progress
  device_ = 0;
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystem_ = false;
}

double AudioDevice::block_ms() const { return have_.freq > 0 ? 1000.0 * have_.samples / have_.freq : 0.0; }

void AudioDevice::callback(void* user, Uint8* stream, int bytes) {
  auto* engine = static_cast<AudioEngine*>(user);
  const auto frames = static_cast<std::size_t>(bytes) / (sizeof(int16_t) * AudioEngine::kChannels);
  engine->render(reinterpret_cast<int16_t*>(stream), frames);
}

}  // namespace plat
