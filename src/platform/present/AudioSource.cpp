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
  playing_ = true;
  startedAt_ = now();
  AudioLog::record({gameObject().path(), clip->name(), startedAt_, false, clamp01(volume), clip, loop});
}

void AudioSource::stop() {
  playing_ = false;
  oneShotsEndAt_ = -1;
}

void AudioSource::playOneShot(const std::shared_ptr<const AudioClip>& c, float volumeScale) {
  if (!c) {
    Debug::logError("audio: object '" + gameObject().path() + "': playOneShot() with no clip");
    return;
  }
  if (!canPlay("playOneShot()")) return;
  double t = now();
  oneShotsEndAt_ = std::max(oneShotsEndAt_, t + c->length());
  AudioLog::record({gameObject().path(), c->name(), t, true, clamp01(volume * volumeScale), c, false});
}

bool AudioSource::isPlaying() const {
  double t = now();
  bool main = playing_ && clip && (loop || t - startedAt_ < clip->length());
  return main || t < oneShotsEndAt_;
}

float AudioSource::playbackTime() const {
  if (!playing_ || !clip) return 0;
  double elapsed = now() - startedAt_;
  if (loop && clip->length() > 0) return static_cast<float>(std::fmod(elapsed, static_cast<double>(clip->length())));
  return elapsed < clip->length() ? static_cast<float>(elapsed) : 0.0f;
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip) play();
}

void AudioSource::OnDisable() { stop(); }

}  // namespace tri
