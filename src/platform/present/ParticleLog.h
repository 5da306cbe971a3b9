#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tri {

// Which particle systems were started, for tests and the autoplay report (headless draws nothing).
// Kept per engine across scene loads; only the most recent entries are kept (see capacity()).
struct ParticleLogEntry {
  std::string objectPath;  // the system's object, from the scene root
  double time = 0;         // game clock at play(), seconds
};

class ParticleLog {
 public:
  static void record(ParticleLogEntry entry);
  static std::vector<ParticleLogEntry> entries();  // oldest first
  // Kept entries whose object path equals `objectPath`.
  static int count(std::string_view objectPath);
  static std::size_t total();  // every play ever recorded
  static void clear();
  static constexpr std::size_t capacity() { return 4096; }
};

}  // namespace tri
