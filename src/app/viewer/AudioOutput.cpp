#include "app/viewer/AudioOutput.h"

#include <algorithm>
#include <string>

#include "platform/core/Log.h"

namespace tri::viewer {

AudioOutput::AudioOutput() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Debug::logWarning(std::string("viewer: no audio (") + SDL_GetError() + "); the game plays silent");
    return;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &AudioOutput::callback;
  want.userdata = this;
  // The mixer is made before the device can call back into it.
  mixer_ = std::make_unique<AudioMixer>(want.freq);
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    Debug::logWarning(std::string("viewer: no audio device (") + SDL_GetError() + "); the game plays silent");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  if (have.freq != want.freq) {
    SDL_LockAudioDevice(device_);
    mixer_ = std::make_unique<AudioMixer>(have.freq);
    SDL_UnlockAudioDevice(device_);
  }
  // Sounds started before the window opened (music that plays on awake) are taken up at the first
  // update, if their sources still play then.
  SDL_PauseAudioDevice(device_, 0);
}

AudioOutput::~AudioOutput() {
  if (!device_) return;
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::size_t AudioOutput::voices() const { return device_ ? mixer_->voices() : 0; }

void AudioOutput::update(Engine& engine) {
  if (device_) mixer_->update(engine);
}

void AudioOutput::callback(void* self, Uint8* stream, int bytes) {
  auto* out = reinterpret_cast<float*>(stream);
  int frames = bytes / static_cast<int>(2 * sizeof(float));
  std::fill(out, out + frames * 2, 0.0f);
  static_cast<AudioOutput*>(self)->mixer_->mix(out, frames);
}

}  // namespace tri::viewer
