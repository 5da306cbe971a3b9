#include "platform/EngineModules.h"

namespace tri {
void registerPresentTypes() {}
}  // namespace tri
