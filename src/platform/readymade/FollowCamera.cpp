#include "platform/readymade/FollowCamera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/readymade/CameraMath.h"

namespace tri {

void FollowCamera::describe(Describe<FollowCamera>& d) {
  d.field("target", &FollowCamera::target)
      .field("distance", &FollowCamera::distance)
      .field("height", &FollowCamera::height)
      .field("heightDamping", &FollowCamera::heightDamping)
      .field("rotationDamping", &FollowCamera::rotationDamping)
      .call("clearTarget", &FollowCamera::clearTarget)
      .call("snapToTarget", &FollowCamera::snapToTarget);
}

void FollowCamera::snapToTarget() { place(1, 1); }

void FollowCamera::LateUpdate() {
  float dt = Time::deltaTime();
  if (dt <= 0) return;
  place(std::clamp(rotationDamping * dt, 0.0f, 1.0f), std::clamp(heightDamping * dt, 0.0f, 1.0f));
}

void FollowCamera::place(float headingT, float heightT) {
  Transform* t = target.get();
  if (!t) return;
  Transform& self = transform();
  Vector3 targetPos = t->position();
  float wantedHeading = camera_math::heading(t->forward(), camera_math::heading(self.forward(), 0));
  float heading = camera_math::lerpAngle(camera_math::heading(self.forward(), wantedHeading), wantedHeading, headingT);
  float wantedHeight = targetPos.y + height;
  float y = self.position().y + (wantedHeight - self.position().y) * heightT;
  Vector3 back = math::euler(0, heading, 0) * Vector3(0, 0, 1) * distance;
  Vector3 pos = targetPos - back;
  pos.y = y;
  self.setPosition(pos);
  self.lookAt(targetPos);
}

}  // namespace tri
