/*
 * Turns play requests into AudioLog entries and answers playback questions from the game clock;
 * nothing is mixed here. The main clip is tracked by playing_ and startedAt_, one-shots only by
 * the time the last of them ends, so both can run at once.
 */
#include "platform/present/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/present/AudioLog.h"

namespace tri {

namespace {
double now() { return Time::timeAsDouble(); }
float clamp01(float v) { return v >= 0 ? std::min(v, 1.0f) : 0.0f; }  // NaN reads as silence
}  // namespace

void AudioSource::describe(Describe<AudioSource>& d) {
  d.field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("spatialBlend", &AudioSource::spatialBlend)
      .field("minDistance", &AudioSource::minDistance)
      .field("maxDistance", &AudioSource::maxDistance)
      .call("Play", &AudioSource::Play)
      .call("Stop", &AudioSource::Stop);
}

bool AudioSource::canPlay(const char* what) {
  if (isActiveAndEnabled()) return true;
  Debug::logWarning(std::string("audio: object '") + gameObject().path() + "': " + what +
                    " on a disabled audio source or inactive object plays nothing; enable it first");
  return false;
}

void AudioSource::play() {
  if (!canPlay("play()")) return;
  if (!clip) {
    Debug::logWarning("audio: object '" + gameObject().path() + "': play() without a clip; set 'clip'");
    return;
  }
  // Calling play() again restarts the clip from 0 and adds another entry.
  playing_ = true;
  startedAt_ = now();
  AudioLog::record(entry(clip, startedAt_, false, clamp01(volume), loop));
}

void AudioSource::stop() {
  playing_ = false;
  // -1 lies before any game time from 0 on, so no one-shot counts as running.
  oneShotsEndAt_ = -1;
}

void AudioSource::playOneShot(const std::shared_ptr<const AudioClip>& c, float volumeScale) {
  if (!c) {
    Debug::logError("audio: object '" + gameObject().path() + "': playOneShot() with no clip");
    return;
  }
  if (!canPlay("playOneShot()")) return;
  double t = now();
  // Keeps the latest end: with one shot ending at 5, a 1-second shot at time 2 leaves it at 5.
  oneShotsEndAt_ = std::max(oneShotsEndAt_, t + c->length());
  AudioLog::record(entry(c, t, true, clamp01(volume * volumeScale), false));
}

AudioLogEntry AudioSource::entry(const std::shared_ptr<const AudioClip>& c, double t, bool oneShot, float vol,
                                 bool looping) const {
  AudioLogEntry e{gameObject().path(), c->name(), t, oneShot, vol, c, looping};
  e.position = transform().position();
  e.spatialBlend = clamp01(spatialBlend);
  // minDistance is settled first because it is the floor for maxDistance: 10 and 5 are logged as
  // 10 and 10.
  e.minDistance = std::isfinite(minDistance) ? std::max(minDistance, 0.01f) : 1.0f;
  e.maxDistance = std::isfinite(maxDistance) ? std::max(maxDistance, e.minDistance) : 500.0f;
  return e;
}

bool AudioSource::isPlaying() const {
  double t = now();
  // playing_ stays true after a non-looping clip runs out, so elapsed time decides.
  bool main = playing_ && clip && (loop || t - startedAt_ < clip->length());
  return main || t < oneShotsEndAt_;
}

float AudioSource::playbackTime() const {
  if (!playing_ || !clip) return 0;
  double elapsed = now() - startedAt_;
  // A 2-second loop reads 1 after 5 seconds. The length check keeps fmod from dividing by zero.
  if (loop && clip->length() > 0) return static_cast<float>(std::fmod(elapsed, static_cast<double>(clip->length())));
  return elapsed < clip->length() ? static_cast<float>(elapsed) : 0.0f;
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip) play();
}

// Also ends one-shots, so isPlaying() turns false at once.
void AudioSource::OnDisable() { stop(); }

}  // namespace tri
