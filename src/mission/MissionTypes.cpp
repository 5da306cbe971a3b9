/*
 * Registers the mission components with the type registry in a single function, each with
 * Behaviour as its base. A further component needs both its include and its own add line here.
 */
#include "GameModules.h"
#include "mission/CounterReviveScript.h"
#include "mission/EndlessRunScript.h"
#include "mission/GameCompletFailScript.h"
#include "mission/GameplayScriptNew.h"
#include "mission/MissionLayouts.h"
#include "mission/ObjectiveDialogScriptNew.h"
#include "mission/PauseMenuScriptNew.h"
#include "mission/SpawnPlayerScript.h"
#include "mission/vehicleControllerScript.h"

namespace tri {
void registerMissionTypes() {
  // The registered name is a string written apart from the class, so renaming a class in C++
  // leaves its registered name unchanged until the string is edited too.
  TypeRegistry::add<GameplayScriptNew, Behaviour>("GameplayScriptNew");
  TypeRegistry::add<GameCompletFailScript, Behaviour>("GameCompletFailScript");
  TypeRegistry::add<PauseMenuScriptNew, Behaviour>("PauseMenuScriptNew");
  TypeRegistry::add<ObjectiveDialogScriptNew, Behaviour>("ObjectiveDialogScriptNew");
  TypeRegistry::add<CounterReviveScript, Behaviour>("CounterReviveScript");
  TypeRegistry::add<vehicleControllerScript, Behaviour>("vehicleControllerScript");
  TypeRegistry::add<SpawnPlayerScript, Behaviour>("SpawnPlayerScript");
  TypeRegistry::add<MissionLayouts, Behaviour>("MissionLayouts");
  TypeRegistry::add<EndlessRunScript, Behaviour>("EndlessRunScript");
}
}  // namespace tri
