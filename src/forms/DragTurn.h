#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"

namespace tri {

class TouchPad;

// Turns a vehicle form (the tank, the bird) with horizontal drags on the camera's touch pad, as the
// robot's camera turns with them: the follow camera stays behind the vehicle, so the drag turns the
// view and the guns together and the player aims the same way in every form. The bird's heading is
// its flight control's reference yaw, so a drag moves that instead of the transform, which the
// flight rewrites every frame. Runs in LateUpdate, after the touch pad has read this frame's
// fingers; the turn shows from the next frame's movement on.
class DragTurn : public Behaviour {
 public:
  Handle<TouchPad> touchPad;  // null: the first touch pad in the scene
  float xSpeed = 0.25f;       // degrees of yaw per pixel of horizontal drag

  static void describe(Describe<DragTurn>& d);

  // Turns by `degrees` of yaw (positive turns right) as a drag of that size would.
  void turn(float degrees);

  void LateUpdate() override;
};

}  // namespace tri
