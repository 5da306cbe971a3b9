#include "platform/EngineModules.h"

namespace tri {
void registerNavTypes() {}
}  // namespace tri
