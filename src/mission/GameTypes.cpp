#include "mission/GameTypes.h"

namespace tri {
void registerGameTypes() {
  registerMissionTypes();
  registerFormTypes();
  registerCombatTypes();
  registerMenuTypes();
}
}  // namespace tri
