/*
 * Calls the registration functions of the mission, form, combat and menu modules.
 */
#include "mission/GameTypes.h"

#include "GameModules.h"

namespace tri {
void registerGameTypes() {
  registerMissionTypes();
  registerFormTypes();
  registerCombatTypes();
  registerMenuTypes();
}
}  // namespace tri
