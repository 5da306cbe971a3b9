#include "GameModules.h"
#include "forms/AnimationEventScript.h"
#include "forms/ControlSwitchScript.h"
#include "forms/GameplayJoystick.h"
#include "forms/MoveCarScript.h"
#include "forms/animationandler.h"
#include "platform/readymade/Joystick.h"

namespace tri {
void registerFormTypes() {
  TypeRegistry::add<MoveCarScript, Behaviour>("MoveCarScript");
  TypeRegistry::add<ControlSwitchScript, Behaviour>("ControlSwitchScript");
  TypeRegistry::add<AnimationEventScript, Behaviour>("AnimationEventScript");
  TypeRegistry::add<GameplayJoystick, Joystick>("GameplayJoystick");
  TypeRegistry::add<animationandler, Behaviour>("animationandler");
}
}  // namespace tri
