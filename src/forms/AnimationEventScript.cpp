/*
 * Forwards each of four named calls to the method of the same name on MyControlHandler, which must
 * be set because it is used without a test. The calls are registered in describe, and this class
 * keeps no state about which change is running.
 */
#include "forms/AnimationEventScript.h"

#include "forms/ControlSwitchScript.h"

namespace tri {

void AnimationEventScript::describe(Describe<AnimationEventScript>& d) {
  d.field("MyControlHandler", &AnimationEventScript::MyControlHandler)
      .call("TankMaking", &AnimationEventScript::TankMaking)
      .call("BirdMaking", &AnimationEventScript::BirdMaking)
      .call("TankThirdPersonMaking", &AnimationEventScript::TankThirdPersonMaking)
      .call("BirdThirdPersonMaking", &AnimationEventScript::BirdThirdPersonMaking);
}

void AnimationEventScript::TankMaking() { MyControlHandler->TankMaking(); }
void AnimationEventScript::BirdMaking() { MyControlHandler->BirdMaking(); }
void AnimationEventScript::TankThirdPersonMaking() { MyControlHandler->TankThirdPersonMaking(); }
void AnimationEventScript::BirdThirdPersonMaking() { MyControlHandler->BirdThirdPersonMaking(); }

}  // namespace tri
