/*
 * Turns touches into yaw, pitch and distance, then places the camera from those three numbers in
 * each LateUpdate that has a target. OnEnable takes the angles from the current rotation, so
 * dragging carries on from the view the object already has.
 */
#include "platform/readymade/TouchOrbitCamera.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/present/Input.h"
#include "platform/readymade/CameraMath.h"

namespace tri {

void TouchOrbitCamera::describe(Describe<TouchOrbitCamera>& d) {
  d.field("target", &TouchOrbitCamera::target)
      .field("distance", &TouchOrbitCamera::distance)
      .field("minDistance", &TouchOrbitCamera::minDistance)
      .field("maxDistance", &TouchOrbitCamera::maxDistance)
      .field("xSpeed", &TouchOrbitCamera::xSpeed)
      .field("ySpeed", &TouchOrbitCamera::ySpeed)
      .field("yMinLimit", &TouchOrbitCamera::yMinLimit)
      .field("yMaxLimit", &TouchOrbitCamera::yMaxLimit)
      .field("zoomSpeed", &TouchOrbitCamera::zoomSpeed);
}

void TouchOrbitCamera::OnEnable() {
  Vector3 e = transform().eulerAngles();
  yaw_ = camera_math::wrap180(e.y);
  // The pitch has to be signed before it meets limits such as -10 to 80: a slight upward tilt
  // given as 350 would be clamped to 80 instead of staying at -10.
  pitch_ = camera_math::wrap180(e.x);
}

void TouchOrbitCamera::LateUpdate() {
  Transform* t = target.get();
  if (!t) return;
  const auto& touches = Input::touches();
  if (touches.size() == 1 && touches[0].phase == TouchPhase::Moved) {
    yaw_ = camera_math::wrap180(yaw_ + touches[0].deltaPosition.x * xSpeed);
    pitch_ -= touches[0].deltaPosition.y * ySpeed;
  } else if (touches.size() == 2) {
    const Touch& a = touches[0];
    const Touch& b = touches[1];
    float now = glm::length(a.position - b.position);
    // Taking each finger's delta away gives the gap one frame earlier. If it grew from 200 to 250
    // pixels, distance drops by 50 * 0.02 = 1 metre, so spreading the fingers zooms in.
    float before = glm::length((a.position - a.deltaPosition) - (b.position - b.deltaPosition));
    distance -= (now - before) * zoomSpeed;
  }
  // std::clamp is undefined when its low bound exceeds the high one, so limits entered in reverse
  // are put in order first.
  float lo = std::min(yMinLimit, yMaxLimit), hi = std::max(yMinLimit, yMaxLimit);
  pitch_ = std::clamp(pitch_, lo, hi);
  distance = std::clamp(distance, std::min(minDistance, maxDistance), std::max(minDistance, maxDistance));
  Quaternion rotation = camera_math::orbitRotation(pitch_, yaw_);
  transform().setPositionAndRotation(t->position() + rotation * Vector3(0, 0, -distance), rotation);
}

}  // namespace tri
