#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"

namespace tri {

class TouchPad;

// The third-person camera of the walking robot: keeps its object on a sphere of `distance` around its
// target and turns around it with drags on the on-screen touch pad. With a shoulder offset it stands
// beside the target and looks past it, parallel to the line it would otherwise look along, so the
// middle of the screen (where the guns aim) shows open ground rather than the target's back. Static
// scenery between the target and the camera pulls the camera in, so it never looks from inside a
// wall. Runs in LateUpdate, after the target has moved. On enabling it takes its current view angles,
// so handing over from another camera does not jump.
class OrbitCamera : public Behaviour {
 public:
  Handle<Transform> target;       // what to orbit; null: hold still
  Handle<TouchPad> touchPad;      // where drags come from; null: the first touch pad in the scene
  float distance = 5;             // metres from the target's point of interest; >= 0
  Vector3 targetOffset{0, 1, 0};  // point of interest relative to the target's position, world metres
  float xSpeed = 0.25f;           // degrees of yaw per pixel of horizontal drag
  float ySpeed = 0.15f;           // degrees of pitch per pixel of vertical drag (dragging up looks up)
  float yMinLimit = -20;          // pitch limits in degrees (positive looks down on the target)
  float yMaxLimit = 80;
  Vector3 shoulderOffset{0, 0, 0};  // view-space metres (x right, y up) from the point of interest
  float wallMargin = 0.3f;          // metres kept clear of static colliders; < 0: walls are ignored

  static void describe(Describe<OrbitCamera>& d);

  // Current view angles in degrees.
  float yaw() const { return yaw_; }
  float pitch() const { return pitch_; }
  // Turns to the given angles (pitch clamped to the limits); applied in the next LateUpdate.
  void setAngles(float yaw, float pitch);

  void OnEnable() override;
  void LateUpdate() override;

 private:
  float yaw_ = 0;
  float pitch_ = 0;
};

}  // namespace tri
