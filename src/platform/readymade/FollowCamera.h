#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"

namespace tri {

// A chase camera for vehicles: keeps its object behind its target at `distance` and `height`, easing
// toward the target's heading and height, and looks at the target. For aiming it can stand `shoulder`
// metres to the side and look at a point `lookAhead` metres in front of the target and `lookHeight`
// above it, so the middle of the screen shows what the vehicle's gun points at. Static scenery
// between the target and the camera pulls the camera in. Runs in LateUpdate, after the target has
// moved. Without a target it stays where it is.
class FollowCamera : public Behaviour {
 public:
  Handle<Transform> target;   // what to follow; null: hold still
  float distance = 10;        // metres behind the target, along its heading
  float height = 5;           // metres above the target
  float heightDamping = 2;    // per second: how fast the height catches up; >= 0
  float rotationDamping = 3;  // per second: how fast the heading catches up; >= 0
  float shoulder = 0;         // metres to the right of the line behind the target
  float lookAhead = 0;        // metres ahead of the target the camera looks at; 0: at the target
  float lookHeight = 0;       // metres above the target the camera looks at
  float wallMargin = 0.3f;    // metres kept clear of static colliders; < 0: walls are ignored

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
