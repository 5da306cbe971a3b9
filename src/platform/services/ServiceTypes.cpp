#include "platform/EngineModules.h"

namespace tri {
void registerServiceTypes() {}
}  // namespace tri
