#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"

namespace tri {

// Turns a walking character's body to face where the camera aims: the body's yaw becomes the heading
// of the camera's horizontal forward (pitch and roll of the body are cleared). The robot's guns call
// turnTowardAim() on every shot.
class AimBehaviour : public Behaviour {
 public:
  Handle<Transform> body;       // what turns; null: this object
  Handle<Transform> aimCamera;  // whose forward is the aim; null: the scene's main camera

  static void describe(Describe<AimBehaviour>& d);

  // Faces the aim at once. Nothing happens without a camera or while it looks straight up or down.
  void turnTowardAim();
  // The camera transform in use; null when the scene has none.
  Transform* aimSource() const;
};

}  // namespace tri
