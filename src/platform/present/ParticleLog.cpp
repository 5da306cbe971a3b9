#include "platform/present/ParticleLog.h"

#include <deque>

namespace tri {

namespace {
struct ParticleLogState {
  std::deque<ParticleLogEntry> entries;
  std::size_t total = 0;
};
ParticleLogState& state() {
  static ParticleLogState s;
  return s;
}
}  // namespace

void ParticleLog::record(ParticleLogEntry entry) {
  auto& s = state();
  if (s.entries.size() >= capacity()) s.entries.pop_front();
  s.entries.push_back(std::move(entry));
  ++s.total;
}

std::vector<ParticleLogEntry> ParticleLog::entries() { return {state().entries.begin(), state().entries.end()}; }

int ParticleLog::count(std::string_view objectPath) {
  int n = 0;
  for (const auto& e : state().entries)
    if (e.objectPath == objectPath) ++n;
  return n;
}

std::size_t ParticleLog::total() { return state().total; }

void ParticleLog::clear() {
  state().entries.clear();
  state().total = 0;
}

}  // namespace tri
