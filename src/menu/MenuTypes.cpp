/*
 * Adds the four menu components to the type registry, each under a text equal to its class name
 * and with Behaviour as its base type.
 */
#include "GameModules.h"
#include "menu/BusSelectionScriptN.h"
#include "menu/LevelSelectionScriptNew.h"
#include "menu/MainMenu2.h"
#include "menu/MainMenuScriptNew.h"

namespace tri {
void registerMenuTypes() {
  TypeRegistry::add<MainMenuScriptNew, Behaviour>("MainMenuScriptNew");
  TypeRegistry::add<BusSelectionScriptN, Behaviour>("BusSelectionScriptN");
  TypeRegistry::add<LevelSelectionScriptNew, Behaviour>("LevelSelectionScriptNew");
  TypeRegistry::add<MainMenu2, Behaviour>("MainMenu2");
}
}  // namespace tri
