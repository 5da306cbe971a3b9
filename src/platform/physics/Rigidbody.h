#pragma once
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"

namespace tri {

class PhysicsWorld;
namespace physics_detail {
struct BodyData;
}

// How addForce reads its vector, over one physics step of dt seconds:
//   Force          Δv = F · dt / mass   (newtons)
//   Acceleration   Δv = a · dt          (m/s², mass ignored)
//   Impulse        Δv = F / mass        (newton seconds)
//   VelocityChange Δv = v               (m/s, mass ignored)
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Makes its object (and the colliders on it and below it, up to the next Rigidbody) move under
// physics. A dynamic body writes its pose back to its transform after every physics step; a
// kinematic one only follows its transform. Moving the transform from a component teleports the
// body (velocity is kept).
class Rigidbody : public Behaviour, private TransformListener {
 public:
  Rigidbody();
  ~Rigidbody() override;

  // Scene values; at run time use the setters below for the switches.
  float mass = 1;  // kilograms; values below 1e-6 are treated as 1e-6
  bool useGravity = true;
  bool isKinematic = false;
  float drag = 0;               // linear damping per second: v ← v / (1 + drag · dt) each step
  float angularDrag = 0.05f;    // the same for the angular velocity
  bool freezeRotation = false;  // physics never turns the body

  // World linear velocity in m/s (zero while kinematic or not in a world).
  Vector3 velocity() const;
  void setVelocity(const Vector3& v);
  // World angular velocity in degrees per second about each axis.
  Vector3 angularVelocity() const;
  void setAngularVelocity(const Vector3& degreesPerSecond);

  // Take effect at once and at any time; a body switched to kinematic stops (velocity zero) and
  // stays where its transform puts it until switched back.
  void setKinematic(bool kinematic);
  void setUseGravity(bool on);
  void setMass(float kilograms);
  void setDrag(float perSecond);
  void setFreezeRotation(bool frozen);

  // Adds a change of velocity applied at the next physics step (see ForceMode for the units).
  // Ignored while kinematic, disabled or not finite.
  void addForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  // Push away from `centre`: magnitude force × (1 − d / radius), d the distance from the centre to
  // the body, zero at or beyond the radius; the direction runs from centre − (0, upwardsModifier,
  // 0) to the body. `mode` reads the magnitude as addForce does.
  void addExplosionForce(float force, const Vector3& centre, float radius, float upwardsModifier = 0,
                         ForceMode mode = ForceMode::Force);
  // Places the body (and its transform) at a world position / rotation at once.
  void movePosition(const Vector3& position);
  void moveRotation(const Quaternion& rotation);
  // Wakes a body that has come to rest so it reacts again (forces and switches wake it anyway).
  void wakeUp();

  void OnEnable() override;
  void OnDisable() override;

  static void describe(Describe<Rigidbody>& d);

 private:
  friend class PhysicsWorld;
  friend struct physics_detail::BodyData;
  void transformChanged(Transform& t) override;
  std::unique_ptr<physics_detail::BodyData> data_;
};

}  // namespace tri
