/*
 * Enters the behaviours of the vehicle forms and their surroundings in the type registry, each
 * with a base type and a text name.
 */
#include "GameModules.h"
#include "forms/AnimationEventScript.h"
#include "forms/ControlSwitchScript.h"
#include "forms/DragTurn.h"
#include "forms/GameplayJoystick.h"
#include "forms/MoveCarScript.h"
#include "forms/RotateWheel.h"
#include "forms/TileManagerScript.h"
#include "forms/TrafiicController.h"
#include "forms/VehicleNitronew.h"
#include "forms/animationandler.h"
#include "forms/wheelrotationScriptNew.h"
#include "platform/readymade/Joystick.h"

namespace tri {
void registerFormTypes() {
  // The strings match the class names letter for letter, odd spellings included. Scenes name
  // types, so a renamed class has to keep its string.
  TypeRegistry::add<MoveCarScript, Behaviour>("MoveCarScript");
  TypeRegistry::add<ControlSwitchScript, Behaviour>("ControlSwitchScript");
  TypeRegistry::add<AnimationEventScript, Behaviour>("AnimationEventScript");
  // Joystick is given as the base here, matching the class declaration.
  TypeRegistry::add<GameplayJoystick, Joystick>("GameplayJoystick");
  TypeRegistry::add<animationandler, Behaviour>("animationandler");
  TypeRegistry::add<VehicleNitronew, Behaviour>("VehicleNitronew");
  TypeRegistry::add<TileManagerScript, Behaviour>("TileManagerScript");
  TypeRegistry::add<RotateWheel, Behaviour>("RotateWheel");
  TypeRegistry::add<wheelrotationScriptNew, Behaviour>("wheelrotationScriptNew");
  TypeRegistry::add<TrafiicController, Behaviour>("TrafiicController");
  TypeRegistry::add<DragTurn, Behaviour>("DragTurn");
}
}  // namespace tri
