#include "platform/EngineModules.h"

namespace tri {
void registerPhysicsTypes() {}
}  // namespace tri
