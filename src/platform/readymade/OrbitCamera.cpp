/*
 * Holds a yaw and pitch, changes them by the touch pad's drag and rebuilds the camera pose from
 * them each LateUpdate. Both OnEnable() and the drags go through setAngles(), which keeps the
 * pitch limits. The position is found in two legs, target to shoulder and shoulder to camera, each
 * shortened by scenery.
 */
#include "platform/readymade/OrbitCamera.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/readymade/CameraClearance.h"
#include "platform/readymade/CameraMath.h"
#include "platform/readymade/TouchPad.h"

namespace tri {

void OrbitCamera::describe(Describe<OrbitCamera>& d) {
  d.field("target", &OrbitCamera::target)
      .field("touchPad", &OrbitCamera::touchPad)
      .field("distance", &OrbitCamera::distance)
      .field("targetOffset", &OrbitCamera::targetOffset)
      .field("xSpeed", &OrbitCamera::xSpeed)
      .field("ySpeed", &OrbitCamera::ySpeed)
      .field("yMinLimit", &OrbitCamera::yMinLimit)
      .field("yMaxLimit", &OrbitCamera::yMaxLimit)
      .field("shoulderOffset", &OrbitCamera::shoulderOffset)
      .field("wallMargin", &OrbitCamera::wallMargin);
}

void OrbitCamera::setAngles(float yaw, float pitch) {
  yaw_ = camera_math::wrap180(yaw);
  // std::clamp needs its bounds in order, so min and max let limits entered the wrong way round
  // still work.
  pitch_ = std::clamp(pitch, std::min(yMinLimit, yMaxLimit), std::max(yMinLimit, yMaxLimit));
}

void OrbitCamera::OnEnable() {
  // Euler angles read back in 0..360; a camera looking up reads 350, which is pitch -10.
  Vector3 e = transform().eulerAngles();
  setAngles(e.y, camera_math::wrap180(e.x));
}

void OrbitCamera::LateUpdate() {
  Transform* t = target.get();
  if (!t) return;
  // Looked up again each frame while null, so a pad that appears later is picked up.
  if (!touchPad) touchPad = scene().findFirst<TouchPad>();
  if (TouchPad* pad = touchPad.get()) {
    glm::vec2 drag = pad->dragDelta();
    // A drag of (40, 20) at the default speeds adds 10 degrees of yaw and takes 3 off the pitch.
    setAngles(yaw_ + drag.x * xSpeed, pitch_ - drag.y * ySpeed);
  }
  Quaternion rotation = camera_math::orbitRotation(pitch_, yaw_);
  Vector3 focus = t->position() + targetOffset;
  // First out to the shoulder, then back: either leg may meet a wall.
  Vector3 pivot = camera_clearance::reach(focus, focus + rotation * Vector3(shoulderOffset.x, shoulderOffset.y, 0),
                                          wallMargin);
  // Starts from the shortened pivot, not the ideal shoulder point, which may lie behind a wall.
  Vector3 place = camera_clearance::reach(pivot, pivot + rotation * Vector3(0, 0, -distance), wallMargin);
  transform().setPositionAndRotation(place, rotation);
}

}  // namespace tri
