/*
 * Converts the joystick's deflection into a camera-relative ground direction each Update, then
 * turns the object, moves it and sets the animation flags. Below the dead zone it stops early and
 * clears direction and flags. Movement goes through the rigid body's velocity when a dynamic one
 * is enabled, otherwise through the transform.
 */
#include "platform/readymade/RobotWalker.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/present/Animator.h"
#include "platform/present/Camera.h"
#include "platform/readymade/CameraMath.h"
#include "platform/readymade/Joystick.h"

namespace tri {

void RobotWalker::describe(Describe<RobotWalker>& d) {
  d.field("joystick", &RobotWalker::joystick)
      .field("cameraTransform", &RobotWalker::cameraTransform)
      .field("animator", &RobotWalker::animator)
      .field("walkSpeed", &RobotWalker::walkSpeed)
      .field("runSpeed", &RobotWalker::runSpeed)
      .field("runThreshold", &RobotWalker::runThreshold)
      .field("deadZone", &RobotWalker::deadZone)
      .field("turnSpeed", &RobotWalker::turnSpeed)
      .field("walkParameter", &RobotWalker::walkParameter)
      .field("runParameter", &RobotWalker::runParameter);
}

void RobotWalker::OnEnable() {
  if (!animator) animator = gameObject().getComponentInChildren<Animator>();
}

void RobotWalker::setAnimation(bool walking, bool running) {
  // The animator is written only when the state changes, not every frame.
  if (walking == walking_ && running == running_) return;
  walking_ = walking;
  running_ = running;
  if (Animator* a = animator.get()) {
    a->setBool(walkParameter, walking);
    a->setBool(runParameter, running);
  }
}

void RobotWalker::Update() {
  if (!joystick) joystick = scene().findFirst<Joystick>();
  float h = 0, v = 0;
  if (Joystick* j = joystick.get()) {
    h = j->horizontal();
    v = j->vertical();
  }
  // The axes are clamped separately, so a corner push of (1, 1) has length 1.41 and is capped at
  // 1.
  float amount = std::min(1.0f, std::sqrt(h * h + v * v));
  Rigidbody* body = gameObject().getComponent<Rigidbody>();
  bool physical = body && body->enabled() && !body->isKinematic;

  if (amount < deadZone) {
    direction_ = Vector3(0);
    if (physical) {
      Vector3 vel = body->velocity();
      // Without this the body would keep sliding at its last walking speed; the vertical part
      // stays so that falling continues.
      body->setVelocity(Vector3(0, vel.y, 0));
    }
    setAnimation(false, false);
    return;
  }

  Transform* cam = cameraTransform.get();
  if (!cam)
    if (auto c = Camera::main(scene())) cam = &c->transform();
  // A camera looking straight down has no horizontal forward, so the heading of its up vector is
  // passed as the fallback.
  float camHeading = cam ? camera_math::heading(cam->forward(), camera_math::heading(cam->up(), 0)) : 0;
  Quaternion ground = math::euler(0, camHeading, 0);
  Vector3 dir = ground * Vector3(h, 0, v);
  // Only the direction is kept: a deflection of 0.5 walks at the full walkSpeed.
  dir /= glm::length(dir);
  direction_ = dir;

  bool running = amount >= runThreshold;
  float speed = running ? runSpeed : walkSpeed;
  float dt = Time::deltaTime();

  Transform& self = transform();
  float current = camera_math::heading(self.forward(), 0);
  float wanted = camera_math::heading(dir, current);
  // Wrapping picks the shorter way round: from 350 to 10 the difference of -340 becomes 20.
  float turn = camera_math::wrap180(wanted - current);
  float maxTurn = turnSpeed * dt;
  // At 540 degrees per second and a frame of 1/60 s, the turn is limited to 9 degrees.
  if (std::abs(turn) > maxTurn) turn = turn > 0 ? maxTurn : -maxTurn;
  if (std::abs(turn) > 1e-4f) self.setRotation(math::euler(0, current + turn, 0));

  if (physical) {
    Vector3 vel = body->velocity();
    // Travel follows the stick at once, even while the body is still turning toward it.
    body->setVelocity(Vector3(dir.x * speed, vel.y, dir.z * speed));
  } else {
    self.setPosition(self.position() + dir * speed * dt);
  }
  setAnimation(!running, running);
}

// Update() no longer runs while disabled, so the direction and flags are cleared here.
void RobotWalker::OnDisable() {
  direction_ = Vector3(0);
  setAnimation(false, false);
}

}  // namespace tri
