/*
 * Reaches the journal through the engine's per-run state, keeping no global here.
 */
#include "mission/RunJournal.h"

#include "platform/core/EngineCore.h"

namespace tri::mission {

RunJournal& journal() { return perRunState<RunJournal>(); }

}  // namespace tri::mission
