#include "platform/present/AudioLog.h"

#include <deque>

namespace tri {

namespace {
struct AudioLogState {
  std::deque<AudioLogEntry> entries;
  std::size_t total = 0;
};
AudioLogState& state() {
  static AudioLogState s;
  return s;
}
}  // namespace

void AudioLog::record(AudioLogEntry entry) {
  auto& s = state();
  // A long autoplay run fires thousands of shots; the record must not grow without bound.
  if (s.entries.size() >= capacity()) s.entries.pop_front();
  s.entries.push_back(std::move(entry));
  ++s.total;
}

std::vector<AudioLogEntry> AudioLog::entries() { return {state().entries.begin(), state().entries.end()}; }

int AudioLog::count(std::string_view clipName) {
  int n = 0;
  for (const auto& e : state().entries)
    if (e.clipName == clipName) ++n;
  return n;
}

std::size_t AudioLog::total() { return state().total; }

std::vector<AudioLogEntry> AudioLog::since(std::size_t seen) {
  const auto& s = state();
  std::size_t firstKept = s.total - s.entries.size();
  std::size_t from = seen > firstKept ? seen - firstKept : 0;
  if (from >= s.entries.size()) return {};
  return {s.entries.begin() + static_cast<std::ptrdiff_t>(from), s.entries.end()};
}

void AudioLog::clear() {
  state().entries.clear();
  state().total = 0;
}

}  // namespace tri
