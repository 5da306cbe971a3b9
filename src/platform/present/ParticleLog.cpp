/*
 * Forwards each static function to the one bounded record that playLog() fetches anew on every
 * call, so nothing is held here and a write through one function is seen by the others.
 */
#include "platform/present/ParticleLog.h"

#include "platform/core/BoundedLog.h"
#include "platform/core/EngineCore.h"

namespace tri {

namespace {
using ParticleLogRecord = BoundedLog<ParticleLogEntry, ParticleLog::capacity()>;
ParticleLogRecord& playLog() { return perRunState<ParticleLogRecord>(); }
}  // namespace

void ParticleLog::record(ParticleLogEntry entry) { playLog().record(std::move(entry)); }

std::vector<ParticleLogEntry> ParticleLog::entries() { return playLog().entries(); }

int ParticleLog::count(std::string_view objectPath) {
  return playLog().count([&](const ParticleLogEntry& e) { return e.objectPath == objectPath; });
}

std::size_t ParticleLog::total() { return playLog().total(); }

void ParticleLog::clear() { playLog().clear(); }

}  // namespace tri
