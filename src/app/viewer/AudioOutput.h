#pragma once
// Plays what the scene's audio sources play through an SDL audio device: every play and one-shot that
// the audio log records becomes a voice, mixed with the others at the device's rate; a looping source's
// voice repeats until the source stops. A voice ends when its source stops playing, is disabled or is
// removed. The game's switches in the preference store are respected on top of its own checks: "Sound"
// stored as 2 silences effects and "Music" stored as 2 silences music (sources on objects whose name
// holds "music").
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

namespace tri {
class AudioClip;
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
  struct Voice {
    std::shared_ptr<const AudioClip> clip;
    std::string sourcePath;
    double position = 0;  // frames of the clip
    float volume = 1;
    bool loop = false;
    bool oneShot = false;
    bool music = false;
  };
  static void callback(void* self, Uint8* stream, int bytes);
  void mix(float* out, int frames);

  SDL_AudioDeviceID device_ = 0;
  int rate_ = 44100;
  std::size_t seen_ = 0;
  std::vector<Voice> voices_;  // guarded by the device lock
  float soundGain_ = 1, musicGain_ = 1;
};

}  // namespace tri::viewer
