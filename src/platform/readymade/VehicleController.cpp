/*
 * Each fixed step reads the stick, applies the dead zone, then pushes or brakes the rigid body and
 * sets its turn rate directly. Driving and braking both work in the horizontal plane, so neither
 * adds vertical force.
 */
#include "platform/readymade/VehicleController.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/readymade/Joystick.h"

namespace tri {

void VehicleController::describe(Describe<VehicleController>& d) {
  d.field("joystick", &VehicleController::joystick)
      .field("motorAcceleration", &VehicleController::motorAcceleration)
      .field("brakeAcceleration", &VehicleController::brakeAcceleration)
      .field("maxSpeed", &VehicleController::maxSpeed)
      .field("turnSpeed", &VehicleController::turnSpeed)
      .field("deadZone", &VehicleController::deadZone);
}

float VehicleController::forwardSpeed() const {
  Rigidbody* body = gameObject().getComponent<Rigidbody>();
  return body ? glm::dot(body->velocity(), transform().forward()) : 0;
}

void VehicleController::FixedUpdate() {
  Rigidbody* body = gameObject().getComponent<Rigidbody>();
  if (!body || !body->enabled() || body->isKinematic) return;
  // The result is kept in the public field, so the scene is searched again only while the handle
  // is null.
  if (!joystick) joystick = scene().findFirst<Joystick>();
  float h = 0, v = 0;
  if (Joystick* j = joystick.get()) {
    h = j->horizontal();
    v = j->vertical();
  }
  if (std::abs(h) < deadZone) h = 0;
  if (std::abs(v) < deadZone) v = 0;

  Vector3 forward = transform().forward();
  // Flattened and brought back to length 1, so that a nose pointing up or down does not weaken the
  // push. Close to vertical there is no usable direction left to normalize, and world z stands in.
  Vector3 flatForward = glm::length(Vector3(forward.x, 0, forward.z)) > 1e-4f
                            ? glm::normalize(Vector3(forward.x, 0, forward.z))
                            : Vector3(0, 0, 1);
  Vector3 velocity = body->velocity();
  float speed = glm::dot(velocity, flatForward);
  float dt = Time::fixedDeltaTime();

  // The caps only withhold further push. At 14 m/s a forward stick adds nothing and the vehicle
  // coasts, while pulling back still slows it; in reverse the push ends at 7 m/s.
  if (v > 0 && speed < maxSpeed) {
    body->addForce(flatForward * (motorAcceleration * v), ForceMode::Acceleration);
  } else if (v < 0 && speed > -maxSpeed * 0.5f) {
    body->addForce(flatForward * (motorAcceleration * v), ForceMode::Acceleration);
  } else if (v == 0) {
    // Braking must not overshoot into reverse within one step.
    Vector3 ground(velocity.x, 0, velocity.z);
    float groundSpeed = glm::length(ground);
    if (groundSpeed > 1e-3f) {
      // groundSpeed / dt is the deceleration that reaches zero in exactly one step. At 0.1 m/s and
      // a 0.02 s step it is 5, which is less than the default brake of 8, so 5 is applied.
      float brake = std::min(brakeAcceleration, groundSpeed / dt);
      body->addForce(-ground / groundSpeed * brake, ForceMode::Acceleration);
    }
  }

  Vector3 spin = body->angularVelocity();
  // The small negative threshold keeps the steering from flipping back and forth while the vehicle
  // is nearly at rest.
  float steer = h * turnSpeed * (speed < -0.1f ? -1.0f : 1.0f);
  // Only the y part is replaced; x and z keep what the physics gave them, so the body can still
  // tip and roll.
  body->setAngularVelocity(Vector3(spin.x, steer, spin.z));
}

}  // namespace tri
