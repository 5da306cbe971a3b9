#pragma once
// The game's sound mix, apart from any audio device: every play and one-shot that the audio log records
// becomes a voice; a looping source's voice repeats until the source stops, is disabled or is removed.
// Placed sources (spatialBlend > 0) are panned by where they stand to the listener's left or right and
// fade with distance (full volume within minDistance, minDistance / distance beyond it, silent past
// maxDistance); the listener is the camera the scene is drawn from. A sound set plays one of its
// variants each time, picked by the mixer's own generator, so the game's random stream (and with it
// every headless run) is the same with or without sound. The switches in the preference store are
// respected: "Sound" stored as 2 silences effects and "Music" stored as 2 silences music (sources on
// objects whose name holds "music").
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace tri {
class AudioClip;
class Engine;
}  // namespace tri

namespace tri::viewer {

// Left and right gains of a source for a listener; exposed for the mix and its tests.
struct StereoGain {
  float left = 1, right = 1;
};
// `toSource` is the source's position minus the listener's; `right` the listener's unit right axis.
// A 2D source (blend 0) gets 1 on both sides; a placed one an equal-power pan scaled so that a
// source straight ahead at minDistance is as loud as a 2D one.
StereoGain spatialGain(Vector3 toSource, Vector3 right, float spatialBlend, float minDistance, float maxDistance);

class AudioMixer {
 public:
  explicit AudioMixer(int deviceRate);

  // Takes this frame's plays and stops from the engine's scene and audio log, and where the listener
  // and every placed source now stand. Main thread.
  void update(Engine& engine);
  // Adds `frames` stereo frames of the mix into `out` (interleaved left, right), clamped to [-1, 1].
  // Any thread (the device's); `out` must be zeroed by the caller.
  void mix(float* out, int frames);
  std::size_t voices() const;

 private:
  struct Voice {
    std::shared_ptr<const AudioClip> clip;  // a plain clip: a set is resolved to a variant at the start
    std::string sourcePath;
    double position = 0;  // frames of the clip
    float volume = 1;
    bool loop = false;
    bool oneShot = false;
    bool music = false;
    Vector3 where{0, 0, 0};
    float spatialBlend = 0, minDistance = 1, maxDistance = 500;
    StereoGain target, current;  // gains move toward the target within a buffer, so nothing clicks
    bool started = false;
  };

  int rate_;
  std::size_t seen_ = 0;
  mutable std::mutex mutex_;  // guards voices_ and the gains between update() and mix()
  std::vector<Voice> voices_;
  float soundGain_ = 1, musicGain_ = 1;
  std::minstd_rand pick_{0x50D5u};
};

}  // namespace tri::viewer
