/*
 * Connects a component's plain fields to the Bullet body kept in its BodyData. OnEnable registers
 * the body with the scene's PhysicsWorld and listens to the transform; OnDisable undoes both. In
 * between, velocity reads and writes first sync the world through liveBody, the switches queue a
 * rebuild or apply properties, and forces pile up in BodyData for the next step. Outside a world
 * the field setters just store their value and velocities read as zero.
 */
#include "platform/physics/Rigidbody.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsInternal.h"

namespace tri {

using physics_detail::BodyData;
using physics_detail::toBt;
using physics_detail::toGlm;

namespace {
bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

Rigidbody::Rigidbody() : data_(physics_detail::makeBodyData(*this)) {}

// data_ is moved out last, because the two steps before it still read it.
Rigidbody::~Rigidbody() {
  if (data_->world) data_->world->removeBody(*data_);
  if (data_->listening) transform().removeListener(this);
  physics_detail::keepBodyData(std::move(data_));
}

// Brings the Bullet body up to date so reads and writes see the latest switches and pose.
static btRigidBody* liveBody(BodyData& d) {
  if (!d.world) return nullptr;
  // setMass leaves its rebuild queued, so the sync has to come before inWorld and rb are read.
  d.world->sync();
  return d.inWorld ? d.rb.get() : nullptr;
}

Vector3 Rigidbody::velocity() const {
  btRigidBody* rb = liveBody(*data_);
  return rb ? toGlm(rb->getLinearVelocity()) : Vector3(0, 0, 0);
}

void Rigidbody::setVelocity(const Vector3& v) {
  if (!finite(v)) return;
  btRigidBody* rb = liveBody(*data_);
  // Tests the mode the Bullet body was built with, which can differ from the public field if that
  // was written directly.
  if (!rb || data_->built.isKinematic) return;
  rb->setLinearVelocity(toBt(v));
  rb->activate(true);
}

Vector3 Rigidbody::angularVelocity() const {
  btRigidBody* rb = liveBody(*data_);
  // Bullet works in radians per second, this class in degrees: a body turning at π about y reads
  // as 180.
  return rb ? toGlm(rb->getAngularVelocity()) * math::kRadToDeg : Vector3(0, 0, 0);
}

void Rigidbody::setAngularVelocity(const Vector3& degreesPerSecond) {
  if (!finite(degreesPerSecond)) return;
  btRigidBody* rb = liveBody(*data_);
  if (!rb || data_->built.isKinematic || freezeRotation) return;
  rb->setAngularVelocity(toBt(degreesPerSecond * math::kDegToRad));
  rb->activate(true);
}

void Rigidbody::setKinematic(bool kinematic) {
  isKinematic = kinematic;
  BodyData& d = *data_;
  // Compares with the built mode, not the field just written, so repeating the current mode costs
  // no rebuild.
  if (!d.world || d.built.isKinematic == kinematic) return;
  d.rebuild = true;
  d.world->queue(d);
  d.world->sync();
}

void Rigidbody::setUseGravity(bool on) {
  useGravity = on;
  if (data_->world) data_->world->applyProps(*data_);
}

void Rigidbody::setMass(float kilograms) {
  if (!std::isfinite(kilograms)) return;
  mass = kilograms;
  BodyData& d = *data_;
  if (!d.world) return;
  d.rebuild = true;
  d.world->queue(d);
}

void Rigidbody::setDrag(float perSecond) {
  if (!std::isfinite(perSecond)) return;
  drag = perSecond;
  if (data_->world) data_->world->applyProps(*data_);
}

void Rigidbody::setFreezeRotation(bool frozen) {
  freezeRotation = frozen;
  if (data_->world) data_->world->applyProps(*data_);
}

void Rigidbody::addForce(const Vector3& force, ForceMode mode) {
  BodyData& d = *data_;
  if (!d.world || isKinematic || !finite(force)) return;
  const float invMass = 1.0f / std::max(mass, 1e-6f);
  switch (mode) {
    // The first two modes add to an acceleration, the last two to a change of velocity. With mass
    // 2, a Force of (10, 0, 0) adds 5 to accel.x and an Impulse of the same size adds 5 to dv.x.
    case ForceMode::Force:
      d.accel += toBt(force * invMass);
      break;
    case ForceMode::Acceleration:
      d.accel += toBt(force);
      break;
    case ForceMode::Impulse:
      d.dv += toBt(force * invMass);
      break;
    case ForceMode::VelocityChange:
      d.dv += toBt(force);
      break;
  }
  // Several calls before one step add up above, while the flag keeps the body in the list once.
  if (!d.forced) {
    d.forced = true;
    d.world->forcedBodies.push_back(&d);
  }
}

void Rigidbody::addExplosionForce(float force, const Vector3& centre, float radius, float upwardsModifier,
                                  ForceMode mode) {
  // Written as !(radius > 0) so that a NaN radius is refused along with zero and negative ones.
  if (!std::isfinite(force) || !finite(centre) || !(radius > 0) || !std::isfinite(upwardsModifier)) return;
  const Vector3 position = transform().position();
  const float d = glm::length(position - centre);
  if (d >= radius) return;
  Vector3 dir = position - (centre - Vector3(0, upwardsModifier, 0));
  const float len = glm::length(dir);
  // A body sitting on the (lowered) centre has no "away": push it straight up.
  dir = len > 1e-6f ? dir / len : Vector3(0, 1, 0);
  // Falloff uses the distance to the real centre, the direction uses the lowered one. Force 100,
  // radius 5 and distance 2 give 100 × (1 − 0.4) = 60.
  addForce(dir * (force * (1 - d / radius)), mode);
}

void Rigidbody::movePosition(const Vector3& position) {
  if (finite(position)) transform().setPosition(position);
}

void Rigidbody::moveRotation(const Quaternion& rotation) {
  if (math::isUnitQuaternion(rotation, 0.1f)) transform().setRotation(rotation);
}

void Rigidbody::wakeUp() {
  if (btRigidBody* rb = liveBody(*data_); rb && !data_->built.isKinematic) rb->activate(true);
}

void Rigidbody::OnEnable() {
  // A body already in a world is not added, nor its listener registered, a second time.
  if (data_->world) return;
  scene().system<PhysicsWorld>().impl().addBody(*data_);
  transform().addListener(this);
  data_->listening = true;
}

void Rigidbody::OnDisable() {
  if (data_->listening) transform().removeListener(this);
  data_->listening = false;
  if (data_->world) data_->world->removeBody(*data_);
}

// Reached through the listener set in OnEnable, so movePosition and moveRotation need only change
// the transform.
void Rigidbody::transformChanged(Transform&) {
  if (data_->world) data_->world->bodyMoved(*data_);
}

void Rigidbody::describe(Describe<Rigidbody>& d) {
  d.field("mass", &Rigidbody::mass)
      .field("useGravity", &Rigidbody::useGravity)
      .field("isKinematic", &Rigidbody::isKinematic)
      .field("drag", &Rigidbody::drag)
      .field("angularDrag", &Rigidbody::angularDrag)
      .field("freezeRotation", &Rigidbody::freezeRotation);
}

}  // namespace tri
