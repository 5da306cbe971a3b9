#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace tri {

class AudioClip;

// What the audio sources asked to play. Headless output plays nothing, so this record is how tests,
// the autoplay bot and the log viewer know which sounds a run made. Kept per engine across scene
// loads; only the most recent entries are kept (see capacity()).
struct AudioLogEntry {
  std::string objectPath;                 // the playing source's object, from the scene root
  std::string clipName;                   // the clip's stem ("gunshot")
  double time = 0;                        // game clock at the call, seconds
  bool oneShot = false;                   // playOneShot rather than play
  float volume = 1;                       // 0..1
  std::shared_ptr<const AudioClip> clip;  // what a window mixes; the clip named by clipName
  bool loop = false;                      // the source repeats the clip until stopped
  Vector3 position{0, 0, 0};              // the source's world position at the call
  float spatialBlend = 0;                 // the source's settings at the call (see AudioSource)
  float minDistance = 1;
  float maxDistance = 500;
};

class AudioLog {
 public:
  static void record(AudioLogEntry entry);
  // Oldest first; at most capacity() entries.
  static std::vector<AudioLogEntry> entries();
  // Entries for `clipName` (any object); counts all kept entries.
  static int count(std::string_view clipName);
  // Every play ever recorded, including entries that have since been dropped.
  static std::size_t total();
  // The entries recorded after the first `seen` of total(), oldest first; those already dropped are
  // missing (a window that lags far behind skips them).
  static std::vector<AudioLogEntry> since(std::size_t seen);
  static void clear();
  static constexpr std::size_t capacity() { return 4096; }
};

}  // namespace tri
