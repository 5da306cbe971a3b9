/*
 * Adds AdsManager to the type registry, with Behaviour as its base.
 */
#include "platform/EngineModules.h"
#include "platform/services/AdsManager.h"

namespace tri {
void registerServiceTypes() { TypeRegistry::add<AdsManager, Behaviour>("AdsManager"); }
}  // namespace tri
