#include "app/viewer/AudioMixer.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/present/AudioClip.h"
#include "platform/present/AudioLog.h"
#include "platform/present/AudioSource.h"
#include "platform/present/Camera.h"
#include "platform/runtime/Engine.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/Prefs.h"

namespace tri::viewer {

namespace {
bool isMusicPath(const std::string& path) {
  std::string lower(path);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  auto slash = lower.rfind('/');
  return lower.find("music", slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
}
// At most this many voices mix at once; the oldest one-shot makes room for a new sound.
constexpr std::size_t kMaxVoices = 48;
constexpr float kMasterGain = 0.6f;
constexpr float kKnee = 0.8f;

const Camera* listenerOf(const Scene& scene) {
  const Camera* camera = Camera::main(scene).get();
  if (camera) return camera;
  for (Camera* c : scene.findAll<Camera>())
    if (c->enabled() && (!camera || c->depth > camera->depth)) camera = c;
  return camera;
}
}  // namespace

StereoGain spatialGain(Vector3 toSource, Vector3 right, float blend, float minDistance, float maxDistance) {
  blend = std::clamp(blend, 0.0f, 1.0f);
  if (blend <= 0) return {};
  const float d = glm::length(toSource);
  float attenuation = d <= minDistance ? 1.0f : minDistance / d;
  // The last fifth before maxDistance fades to silence, so a sound does not stop at a wall of distance.
  const float fadeFrom = maxDistance * 0.8f;
  if (d >= maxDistance) attenuation = 0;
  else if (d > fadeFrom && maxDistance > fadeFrom) attenuation *= (maxDistance - d) / (maxDistance - fadeFrom);
  // Pan by the side the source is on; a source at the listener (or straight above) is centred.
  float pan = d > 1e-4f ? std::clamp(glm::dot(toSource / d, right), -1.0f, 1.0f) : 0.0f;
  const float angle = (pan + 1) * 0.25f * 3.14159265f;
  const float l = std::cos(angle) * 1.41421356f * attenuation;
  const float r = std::sin(angle) * 1.41421356f * attenuation;
  return {(1 - blend) + blend * l, (1 - blend) + blend * r};
}

AudioMixer::AudioMixer(int deviceRate) : rate_(deviceRate > 0 ? deviceRate : 44100) {}

std::size_t AudioMixer::voices() const {
  std::lock_guard lock(mutex_);
  return voices_.size();
}

void AudioMixer::update(Engine& engine) {
  // The log's count restarts when a test clears it.
  if (AudioLog::total() < seen_) seen_ = 0;
  std::vector<AudioLogEntry> fresh = AudioLog::since(seen_);
  seen_ = AudioLog::total();
  Scene* scene = engine.scenes().current();

  std::vector<std::string> paths;
  {
    std::lock_guard lock(mutex_);
    for (const Voice& v : voices_) paths.push_back(v.sourcePath);
  }
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  struct Where {
    std::string path;
    bool playing = false;
    Vector3 position{0, 0, 0};
  };
  auto look = [&](const std::string& path) {
    Where w{path};
    Ptr<GameObject> o = scene ? scene->findPath(path) : nullptr;
    if (!o) return w;
    w.position = o->transform().position();
    for (AudioSource* s : o->getComponents<AudioSource>())
      if (s->isPlaying()) w.playing = true;
    return w;
  };
  std::vector<Where> sources;
  for (const std::string& p : paths) sources.push_back(look(p));
  auto find = [&](const std::string& path) -> const Where* {
    auto it = std::lower_bound(sources.begin(), sources.end(), path,
                               [](const Where& w, const std::string& p) { return w.path < p; });
    return it != sources.end() && it->path == path ? &*it : nullptr;
  };
  // A play that was stopped again within the same frame (or before the window opened) is not heard.
  std::erase_if(fresh, [&](const AudioLogEntry& e) { return !look(e.objectPath).playing; });

  Vector3 ear{0, 0, 0}, right{1, 0, 0};
  if (const Camera* c = scene ? listenerOf(*scene) : nullptr) {
    ear = c->transform().position();
    right = c->transform().right();
  }
  const int sound = engine.prefs().getInt("Sound", 1);
  const int music = engine.prefs().getInt("Music", 1);

  std::lock_guard lock(mutex_);
  soundGain_ = sound == 2 ? 0.0f : 1.0f;
  musicGain_ = music == 2 ? 0.0f : 1.0f;
  std::erase_if(voices_, [&](const Voice& v) {
    const Where* w = find(v.sourcePath);
    return !w || !w->playing;
  });
  for (AudioLogEntry& e : fresh) {
    if (!e.clip || e.clip->frames() == 0) continue;
    // play() restarts the source's clip; one-shots add up over it.
    if (!e.oneShot) std::erase_if(voices_, [&](const Voice& v) { return v.sourcePath == e.objectPath && !v.oneShot; });
    if (voices_.size() >= kMaxVoices) {
      auto oldest = std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.loop; });
      if (oldest == voices_.end()) continue;
      voices_.erase(oldest);
    }
    Voice v;
    v.clip = std::move(e.clip);
    if (const auto& variants = v.clip->variants(); !variants.empty())
      v.clip = variants[std::uniform_int_distribution<std::size_t>(0, variants.size() - 1)(pick_)];
    // Decoding happens here, on the main thread, not in the device's callback.
    if (v.clip->samples().empty()) continue;
    v.sourcePath = e.objectPath;
    v.volume = e.volume;
    v.loop = e.loop;
    v.oneShot = e.oneShot;
    v.music = isMusicPath(e.objectPath);
    v.where = e.position;
    v.spatialBlend = e.spatialBlend;
    v.minDistance = e.minDistance;
    v.maxDistance = e.maxDistance;
    voices_.push_back(std::move(v));
  }
  // Placed voices follow their sources as they move.
  for (Voice& v : voices_) {
    if (const Where* w = find(v.sourcePath)) v.where = w->position;
    v.target = spatialGain(v.where - ear, right, v.spatialBlend, v.minDistance, v.maxDistance);
    if (!v.started) v.current = v.target;
  }
}

void AudioMixer::mix(float* out, int frames) {
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_) {
    v.started = true;
    const AudioClip& c = *v.clip;
    const auto& samples = c.samples();
    const int ch = c.channels();
    const double total = static_cast<double>(c.frames());
    const double step = static_cast<double>(c.sampleRate()) / rate_;
    const float base = v.volume * (v.music ? musicGain_ : soundGain_) / 32768.0f;
    // The gains glide to their targets over this buffer.
    const float dl = (v.target.left - v.current.left) / static_cast<float>(std::max(frames, 1));
    const float dr = (v.target.right - v.current.right) / static_cast<float>(std::max(frames, 1));
    for (int i = 0; i < frames; ++i) {
      if (v.position >= total) {
        if (!v.loop) break;
        v.position -= total;
      }
      // Linear interpolation between the clip's samples: most clips are at half the device's rate, and
      // repeating each sample would mirror their highs into a hiss.
      auto f = static_cast<std::size_t>(v.position);
      const float t = static_cast<float>(v.position - static_cast<double>(f));
      std::size_t g = f + 1;
      if (g >= c.frames()) g = v.loop ? 0 : f;
      const std::size_t a = f * static_cast<std::size_t>(ch), b = g * static_cast<std::size_t>(ch);
      float l = samples[a] + (samples[b] - samples[a]) * t;
      float r = ch > 1 ? samples[a + 1] + (samples[b + 1] - samples[a + 1]) * t : l;
      v.current.left += dl;
      v.current.right += dr;
      out[2 * i] += l * base * v.current.left;
      out[2 * i + 1] += r * base * v.current.right;
      v.position += step;
    }
    v.current = v.target;
  }
  // Headroom for a burst of fire over the music, and a soft knee instead of a hard clip when it is
  // not enough.
  for (int i = 0; i < frames * 2; ++i) {
    const float x = out[i] * kMasterGain;
    const float ax = std::abs(x);
    out[i] = ax <= kKnee ? x : std::copysign(std::min(1.0f, kKnee + (1 - kKnee) * std::tanh((ax - kKnee) / (1 - kKnee))), x);
  }
  // Finished one-shots and plays leave; the engine side still sees its source as playing until the
  // clip's length in game time has passed.
  std::erase_if(voices_, [](const Voice& v) { return !v.loop && v.position >= static_cast<double>(v.clip->frames()); });
}

}  // namespace tri::viewer
