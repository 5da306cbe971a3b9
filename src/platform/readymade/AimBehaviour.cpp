/*
 * Turns a body to the compass heading of a camera's forward direction. The camera is looked up
 * again on each call, so switching cameras needs no notice here.
 */
#include "platform/readymade/AimBehaviour.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/present/Camera.h"
#include "platform/readymade/CameraMath.h"
#include "platform/readymade/FollowCamera.h"
#include "platform/readymade/OrbitCamera.h"

namespace tri {

void AimBehaviour::describe(Describe<AimBehaviour>& d) {
  d.field("body", &AimBehaviour::body)
      .field("aimCamera", &AimBehaviour::aimCamera)
      .call("turnTowardAim", &AimBehaviour::turnTowardAim);
}

Transform* AimBehaviour::aimSource() const {
  if (Transform* t = aimCamera.get()) return t;
  if (auto cam = Camera::main(scene())) return &cam->transform();
  // Without a tagged main camera, the rig that carries the player's cameras is the one the player aims with.
  if (auto orbit = scene().findFirst<OrbitCamera>()) return &orbit->transform();
  if (auto follow = scene().findFirst<FollowCamera>()) return &follow->transform();
  return nullptr;
}

void AimBehaviour::turnTowardAim() {
  Transform* cam = aimSource();
  if (!cam) return;
  Vector3 f = cam->forward();
  // A vertical view has no heading, so the body keeps its present rotation. The test matches the
  // one in heading(), whose fallback of 0 is therefore not reached below; a forward of (1, 0, 0)
  // gives a yaw of 90.
  if (std::abs(f.x) < 1e-6f && std::abs(f.z) < 1e-6f) return;
  Transform* b = body.get();
  Transform& turning = b ? *b : transform();
  turning.setRotation(math::euler(0, camera_math::heading(f, 0), 0));
}

}  // namespace tri
