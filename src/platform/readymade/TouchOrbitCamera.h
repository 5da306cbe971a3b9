#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"

namespace tri {

// A free-look camera for showing an object: orbits its target at `distance`, turned by a one-finger
// drag anywhere on the screen and zoomed by a two-finger pinch within the distance limits. Runs in
// LateUpdate. Setting a new target keeps the view angles. Without a target it stays where it is.
class TouchOrbitCamera : public Behaviour {
 public:
  Handle<Transform> target;  // what to orbit; null: hold still
  float distance = 8;        // metres from the target; kept within the limits below
  float minDistance = 2;
  float maxDistance = 20;
  float xSpeed = 0.25f;   // degrees of yaw per pixel of horizontal drag
  float ySpeed = 0.15f;   // degrees of pitch per pixel of vertical drag
  float yMinLimit = -10;  // pitch limits in degrees (positive looks down)
  float yMaxLimit = 80;
  float zoomSpeed = 0.02f;  // metres per pixel of change in the distance between two fingers

  static void describe(Describe<TouchOrbitCamera>& d);

  void setTarget(Transform* t) { target = t; }
  float yaw() const { return yaw_; }
  float pitch() const { return pitch_; }

  void OnEnable() override;
  void LateUpdate() override;

 private:
  float yaw_ = 0;
  float pitch_ = 0;
};

}  // namespace tri
