/*
 * Stores plays in one bounded log obtained through perRunState; the static methods just forward to
 * it and hold no state themselves.
 */
#include "platform/present/AudioLog.h"

#include "platform/core/BoundedLog.h"
#include "platform/core/EngineCore.h"

namespace tri {

namespace {
using AudioLogRecord = BoundedLog<AudioLogEntry, AudioLog::capacity()>;
// Every AudioLog method fetches the log here on each call instead of keeping a reference.
AudioLogRecord& playLog() { return perRunState<AudioLogRecord>(); }
}  // namespace

void AudioLog::record(AudioLogEntry entry) { playLog().record(std::move(entry)); }

std::vector<AudioLogEntry> AudioLog::entries() { return playLog().entries(); }

int AudioLog::count(std::string_view clipName) {
  return playLog().count([&](const AudioLogEntry& e) { return e.clipName == clipName; });
}

std::size_t AudioLog::total() { return playLog().total(); }

std::vector<AudioLogEntry> AudioLog::since(std::size_t seen) { return playLog().since(seen); }

void AudioLog::clear() { playLog().clear(); }

}  // namespace tri
