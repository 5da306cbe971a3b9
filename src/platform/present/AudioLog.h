#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tri {

// What the audio sources asked to play. Headless output plays nothing, so this record is how tests,
// the autoplay bot and the log viewer know which sounds a run made. Kept per engine across scene
// loads; only the most recent entries are kept (see capacity()).
struct AudioLogEntry {
  std::string objectPath;  // the playing source's object, from the scene root
  std::string clipName;    // the clip's stem ("gunshot")
  double time = 0;         // game clock at the call, seconds
  bool oneShot = false;    // playOneShot rather than play
  float volume = 1;        // 0..1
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
  static void clear();
  static constexpr std::size_t capacity() { return 4096; }
};

}  // namespace tri
