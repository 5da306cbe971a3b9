#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"

namespace tri {

class ControlSwitchScript;

// Sits on a transformation model next to its animator: the animation event that ends the model's
// clip calls one of these, which hands the completion on to the form switcher.
class AnimationEventScript : public Behaviour {
 public:
  Handle<ControlSwitchScript> MyControlHandler;

  static void describe(Describe<AnimationEventScript>& d);

  void TankMaking();
  void BirdMaking();
  void TankThirdPersonMaking();
  void BirdThirdPersonMaking();
};

}  // namespace tri
