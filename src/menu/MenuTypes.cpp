#include "GameModules.h"

namespace tri {
void registerMenuTypes() {}
}  // namespace tri
