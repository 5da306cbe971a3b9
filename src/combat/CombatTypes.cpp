#include "GameModules.h"

namespace tri {
void registerCombatTypes() {}
}  // namespace tri
