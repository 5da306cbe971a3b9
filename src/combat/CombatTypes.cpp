#include "mission/GameTypes.h"

namespace tri {
void registerCombatTypes() {}
}  // namespace tri
