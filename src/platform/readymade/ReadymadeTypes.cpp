#include "platform/EngineModules.h"

namespace tri {
void registerReadymadeTypes() {}
}  // namespace tri
