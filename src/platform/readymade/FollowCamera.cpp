/*
 * Places a camera behind its target, either eased each frame or at once through snapToTarget. Both
 * ways end in place(), which reads the current heading and height back from the object's own
 * transform instead of storing them, so whatever else moves the object changes where the next step
 * starts.
 */
#include "platform/readymade/FollowCamera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/readymade/CameraClearance.h"
#include "platform/readymade/CameraMath.h"

namespace tri {

void FollowCamera::describe(Describe<FollowCamera>& d) {
  d.field("target", &FollowCamera::target)
      .field("distance", &FollowCamera::distance)
      .field("height", &FollowCamera::height)
      .field("heightDamping", &FollowCamera::heightDamping)
      .field("rotationDamping", &FollowCamera::rotationDamping)
      .field("shoulder", &FollowCamera::shoulder)
      .field("lookAhead", &FollowCamera::lookAhead)
      .field("lookHeight", &FollowCamera::lookHeight)
      .field("wallMargin", &FollowCamera::wallMargin)
      .call("clearTarget", &FollowCamera::clearTarget)
      .call("snapToTarget", &FollowCamera::snapToTarget);
}

void FollowCamera::snapToTarget() { place(1, 1); }

void FollowCamera::LateUpdate() {
  float dt = Time::deltaTime();
  if (dt <= 0) return;
  // The cap stops a long frame from overshooting: a damping of 3 covers 0.3 of the remaining angle
  // at dt 0.1, and exactly all of it at dt 0.5.
  place(std::clamp(rotationDamping * dt, 0.0f, 1.0f), std::clamp(heightDamping * dt, 0.0f, 1.0f));
}

void FollowCamera::place(float headingT, float heightT) {
  Transform* t = target.get();
  if (!t) return;
  Transform& self = transform();
  Vector3 targetPos = t->position();
  // A target pointing straight up or down has no heading, so the camera keeps its own.
  float wantedHeading = camera_math::heading(t->forward(), camera_math::heading(self.forward(), 0));
  float heading = camera_math::lerpAngle(camera_math::heading(self.forward(), wantedHeading), wantedHeading, headingT);
  float wantedHeight = targetPos.y + height;
  float y = self.position().y + (wantedHeight - self.position().y) * heightT;
  const Quaternion turn = math::euler(0, heading, 0);
  const Vector3 ahead = turn * Vector3(0, 0, 1);
  const Vector3 side = turn * Vector3(shoulder, 0, 0);
  Vector3 pos = targetPos - ahead * distance + side;
  pos.y = y;
  // The same sideways shift is in the camera position, so the shoulder offset moves the line of
  // sight without slanting it.
  const Vector3 look = targetPos + ahead * lookAhead + side + Vector3(0, lookHeight, 0);
  // Pulled in along the line from just above the target, which a wall beside the vehicle leaves clear.
  pos = camera_clearance::reach(targetPos + Vector3(0, std::min(lookHeight, height) * 0.5f, 0), pos, wallMargin);
  self.setPosition(pos);
  self.lookAt(look);
}

}  // namespace tri
