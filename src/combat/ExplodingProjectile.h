#pragma once
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"

namespace tri {

class Rigidbody;
class Collider;

// A bullet in flight. Every physics step it sweeps the path covered since the step before with a
// ray, so a bullet fast enough to cross a collider within one step still hits it; the hit object's
// tag decides who is told ("Enemy": its health with the factor of the form that fired, "Player":
// the form's health for an enemy bullet, "Traffic": the traffic stop). Plain bullets end at the
// first hit or contact, timed ones when their timer runs out, homing ones 5 seconds after a hit;
// none lives longer than 2 seconds unless a homing hit reschedules it.
class ExplodingProjectile : public Behaviour {
 public:
  static constexpr float kLifetime = 2.0f;
  static constexpr float kFaceVelocityAfter = 0.05f;
  static constexpr float kHomingHitLinger = 5.0f;
  static constexpr float kRobotFactor = 0.5f;
  static constexpr float kBirdFactor = 0.25f;

  bool isRobo = false;
  bool isBird = false;
  bool isTank = false;
  TemplateRef impactPrefab;
  // Optional: the impact for hits on anything that is not an enemy, the player or traffic (the
  // ground, walls); unset, every hit uses impactPrefab.
  TemplateRef groundImpactPrefab;
  TemplateRef explosionPrefab;
  float thrust = 0;
  Handle<Rigidbody> thisRigidbody;
  Handle<GameObject> particleKillGroup;

 private:
  Handle<Collider> thisCollider;

 public:
  bool LookRotation = true;
  bool Missile = false;
  Handle<Transform> missileTarget;
  float projectileSpeed = 0;
  float projectileSpeedMultiplier = 0;
  bool ignorePrevRotation = false;
  bool explodeOnTimer = false;
  float explosionTimer = 0;

 private:
  float timer = 0;
  Vector3 previousPosition{0, 0, 0};

 public:
  static void describe(Describe<ExplodingProjectile>& d);
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const Collision& collision) override;
  // The factor a hit on an enemy is scaled by, from the flags of the form that fired.
  float damageFactor() const;
  // The impact template for a hit on `hitObject`.
  const TemplateRef& impactFor(const GameObject& hitObject) const;

 private:
  void CheckCollision(Vector3 prevPos);
  void Explode();
  bool checkScene(std::string& error);
};

}  // namespace tri
