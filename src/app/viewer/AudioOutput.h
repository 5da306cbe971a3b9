#pragma once
// Plays the game's sound mix (AudioMixer) through an SDL audio device.
#include <cstddef>
#include <memory>

#include <SDL.h>

#include "app/viewer/AudioMixer.h"

namespace tri {
class Engine;
}  // namespace tri

namespace tri::viewer {

class AudioOutput {
 public:
  // Opens the default device (SDL_AUDIODRIVER chooses the driver); without one the game goes on
  // silent after one warning line.
  AudioOutput();
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  bool available() const { return device_ != 0; }
  // Takes this frame's plays and stops from the engine's scene and audio log.
  void update(Engine& engine);
  std::size_t voices() const;

 private:
  static void callback(void* self, Uint8* stream, int bytes);

  SDL_AudioDeviceID device_ = 0;
  std::unique_ptr<AudioMixer> mixer_;
};

}  // namespace tri::viewer
