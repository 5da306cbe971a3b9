#include "app/viewer/AudioOutput.h"

#include <algorithm>
#include <cmath>
#include <cctype>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/present/AudioClip.h"
#include "platform/present/AudioLog.h"
#include "platform/present/AudioSource.h"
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
}  // namespace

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
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    Debug::logWarning(std::string("viewer: no audio device (") + SDL_GetError() + "); the game plays silent");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  rate_ = have.freq;
  // Sounds started before the window opened (music that plays on awake) are taken up at the first
  // update, if their sources still play then.
  seen_ = 0;
  SDL_PauseAudioDevice(device_, 0);
}

AudioOutput::~AudioOutput() {
  if (!device_) return;
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::size_t AudioOutput::voices() const {
  if (!device_) return 0;
  SDL_LockAudioDevice(device_);
  std::size_t n = voices_.size();
  SDL_UnlockAudioDevice(device_);
  return n;
}

void AudioOutput::update(Engine& engine) {
  if (!device_) return;
  // The log's count restarts when a test clears it.
  if (AudioLog::total() < seen_) seen_ = 0;
  std::vector<AudioLogEntry> fresh = AudioLog::since(seen_);
  seen_ = AudioLog::total();
  Scene* scene = engine.scenes().current();

  // Which sources still play; a voice whose source stopped, went away or was disabled ends.
  std::vector<std::string> stillPlaying;
  SDL_LockAudioDevice(device_);
  std::vector<std::string> paths;
  for (const Voice& v : voices_) paths.push_back(v.sourcePath);
  SDL_UnlockAudioDevice(device_);
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  auto playing = [&](const std::string& path) {
    Ptr<GameObject> o = scene ? scene->findPath(path) : nullptr;
    if (!o) return false;
    for (AudioSource* s : o->getComponents<AudioSource>())
      if (s->isPlaying()) return true;
    return false;
  };
  for (const std::string& p : paths)
    if (playing(p)) stillPlaying.push_back(p);
  // A play that was stopped again within the same frame (or before the window opened) is not heard.
  std::erase_if(fresh, [&](const AudioLogEntry& e) { return !playing(e.objectPath); });

  int sound = engine.prefs().getInt("Sound", 1);
  int music = engine.prefs().getInt("Music", 1);
  SDL_LockAudioDevice(device_);
  soundGain_ = sound == 2 ? 0.0f : 1.0f;
  musicGain_ = music == 2 ? 0.0f : 1.0f;
  std::erase_if(voices_, [&](const Voice& v) {
    return std::find(stillPlaying.begin(), stillPlaying.end(), v.sourcePath) == stillPlaying.end();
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
    v.sourcePath = e.objectPath;
    v.volume = e.volume;
    v.loop = e.loop;
    v.oneShot = e.oneShot;
    v.music = isMusicPath(e.objectPath);
    voices_.push_back(std::move(v));
  }
  SDL_UnlockAudioDevice(device_);
}

void AudioOutput::callback(void* self, Uint8* stream, int bytes) {
  auto* out = reinterpret_cast<float*>(stream);
  int frames = bytes / static_cast<int>(2 * sizeof(float));
  std::fill(out, out + frames * 2, 0.0f);
  static_cast<AudioOutput*>(self)->mix(out, frames);
}

void AudioOutput::mix(float* out, int frames) {
  for (Voice& v : voices_) {
    const AudioClip& c = *v.clip;
    const auto& samples = c.samples();
    const int ch = c.channels();
    const double total = static_cast<double>(c.frames());
    const double step = static_cast<double>(c.sampleRate()) / rate_;
    const float gain = v.volume * (v.music ? musicGain_ : soundGain_) / 32768.0f;
    // A clip without a frame has nothing to read, however it loops.
    if (total <= 0) {
      v.position = 0;
      v.loop = false;
      continue;
    }
    for (int i = 0; i < frames; ++i) {
      if (v.position >= total) {
        if (!v.loop) break;
        // A clip shorter than one step of the device (one frame at a high rate) wraps more than once.
        v.position = std::fmod(v.position, total);
      }
      auto f = static_cast<std::size_t>(v.position);
      float l = samples[f * static_cast<std::size_t>(ch)];
      float r = ch > 1 ? samples[f * static_cast<std::size_t>(ch) + 1] : l;
      out[2 * i] += l * gain;
      out[2 * i + 1] += r * gain;
      v.position += step;
    }
  }
  for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  // Finished one-shots and plays leave; the engine side still sees its source as playing until the
  // clip's length in game time has passed.
  std::erase_if(voices_, [](const Voice& v) { return !v.loop && v.position >= static_cast<double>(v.clip->frames()); });
}

}  // namespace tri::viewer
