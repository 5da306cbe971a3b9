#pragma once
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/readymade/Joystick.h"

namespace tri {

class GameplayScriptNew;

// The gameplay scene's on-screen stick: besides walking the robot and driving the tank (which read
// its axes), it turns every drag and the release into the gameplay controller's steering commands,
// which the flight control reads while the bird flies.
class GameplayJoystick : public Joystick {
 public:
  Handle<GameplayScriptNew> gameplayController;

  static void describe(Describe<GameplayJoystick>& d);

 protected:
  void onDrag(float h, float v) override;
  void onRelease() override;
};

}  // namespace tri
