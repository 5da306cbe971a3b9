#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"

namespace tri {

// A chase camera for vehicles: keeps its object behind its target at `distance` and `height`, easing
// toward the target's heading and height, and looks at the target. Runs in LateUpdate, after the
// target has moved. Without a target it stays where it is.
class FollowCamera : public Behaviour {
 public:
  Handle<Transform> target;   // what to follow; null: hold still
  float distance = 10;        // metres behind the target, along its heading
  float height = 5;           // metres above the target
  float heightDamping = 2;    // per second: how fast the height catches up; >= 0
  float rotationDamping = 3;  // per second: how fast the heading catches up; >= 0

  static void describe(Describe<FollowCamera>& d);

  void setTarget(Transform* t) { target = t; }
  // Stops following; the camera stays where it is.
  void clearTarget() { target.reset(); }
  // Moves straight to the resting place behind the target (no easing); nothing without a target.
  void snapToTarget();

  void LateUpdate() override;

 private:
  void place(float headingT, float heightT);
};

}  // namespace tri
