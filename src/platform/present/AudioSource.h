#pragma once
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/present/AudioClip.h"
#include "platform/present/AudioLog.h"

namespace tri {

// Plays an audio clip from its object. Headless output makes no sound; every play goes to AudioLog.
// Playing follows game time: a non-looping clip stops being "playing" once its length in game seconds
// has passed, and a paused game (time scale 0) holds it.
class AudioSource : public Behaviour {
 public:
  std::shared_ptr<const AudioClip> clip;  // scene: "asset:audio/NAME.wav"
  float volume = 1;                       // 0..1; values outside are clamped when played
  bool loop = false;
  bool playOnAwake = true;  // plays each time the source becomes enabled in an active object
  // 0: heard the same wherever it is (music, UI); 1: placed in the world, panned and fading with its
  // distance from the listener (the camera); in between blends the two.
  float spatialBlend = 0;
  float minDistance = 1;    // metres; within it a placed sound plays at full volume
  float maxDistance = 500;  // metres; beyond it a placed sound is silent

  static void describe(Describe<AudioSource>& d);

  // Starts `clip` from its beginning (restarting it if it plays). Without a clip, or on a disabled source
  // or inactive object, nothing plays and one warning line names the object.
  void play();
  // Stops the clip and any one-shots.
  void stop();
  // Plays `c` once over whatever plays, at `volumeScale` x volume; does not replace `clip`. A null clip is
  // an error line naming the object.
  void playOneShot(const std::shared_ptr<const AudioClip>& c, float volumeScale = 1);
  // True while the clip (looping, or within its length of game time since play) or a one-shot plays.
  bool isPlaying() const;
  // Game seconds since the clip was started; 0 when it does not play.
  float playbackTime() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  void Play() { play(); }
  void Stop() { stop(); }
  bool canPlay(const char* what);
  AudioLogEntry entry(const std::shared_ptr<const AudioClip>& c, double t, bool oneShot, float vol,
                             bool looping) const;
  bool playing_ = false;
  double startedAt_ = 0;
  double oneShotsEndAt_ = -1;
};

}  // namespace tri
