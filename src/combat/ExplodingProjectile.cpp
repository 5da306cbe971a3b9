/*
 * Flies a bullet and turns what it meets into damage, an impact effect and its own removal. Start
 * fetches the body, picks a homing target and limits the lifetime; each FixedUpdate then steers,
 * turns the bullet along its velocity and casts a ray from previousPosition to the present
 * position. Damage comes from that ray alone: OnCollisionEnter answers physical contacts with an
 * effect and removal but touches no health. Update runs the clock that both the timed explosion
 * and the delayed turning read.
 */
#include "combat/ExplodingProjectile.h"

#include "combat/TargetScript.h"
#include "combat/TargetScriptPlayer.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace tri {

namespace {
// The rotation that turns the world forward axis onto `normal` (an impact faces out of the surface).
Quaternion forwardOnto(const Vector3& normal) {
  // The quaternion (1 + dot, cross) has the direction of the half-angle rotation, so normalizing
  // it is enough. For a normal of (1, 0, 0) the dot is 0 and the cross (0, 1, 0), which gives 90
  // degrees about y. Opposite vectors would leave nearly all zeros to normalize, hence the fixed
  // half turn about y. The normal itself must not be zero.
  const Vector3 from(0, 0, 1);
  const Vector3 to = glm::normalize(normal);
  const float d = glm::dot(from, to);
  if (d < -0.9999f) return math::angleAxis(180, Vector3(0, 1, 0));
  const Vector3 c = glm::cross(from, to);
  return glm::normalize(Quaternion(1 + d, c.x, c.y, c.z));
}

// Searches depth first, a parent before its children, and returns the first active match, or null
// if the subtree has none.
Transform* findTagged(Transform& t, std::string_view tag) {
  if (t.gameObject().activeInHierarchy() && t.gameObject().compareTag(tag)) return &t;
  for (Transform* c : t.children())
    if (Transform* found = findTagged(*c, tag)) return found;
  return nullptr;
}
}  // namespace

void ExplodingProjectile::describe(Describe<ExplodingProjectile>& d) {
  d.field("isRobo", &ExplodingProjectile::isRobo)
      .field("isBird", &ExplodingProjectile::isBird)
      .field("isTank", &ExplodingProjectile::isTank)
      .field("impactPrefab", &ExplodingProjectile::impactPrefab)
      .field("groundImpactPrefab", &ExplodingProjectile::groundImpactPrefab)
      .field("explosionPrefab", &ExplodingProjectile::explosionPrefab)
      .field("thrust", &ExplodingProjectile::thrust)
      .field("thisRigidbody", &ExplodingProjectile::thisRigidbody)
      .field("particleKillGroup", &ExplodingProjectile::particleKillGroup)
      .field("LookRotation", &ExplodingProjectile::LookRotation)
      .field("Missile", &ExplodingProjectile::Missile)
      .field("missileTarget", &ExplodingProjectile::missileTarget)
      .field("projectileSpeed", &ExplodingProjectile::projectileSpeed)
      .field("projectileSpeedMultiplier", &ExplodingProjectile::projectileSpeedMultiplier)
      .field("ignorePrevRotation", &ExplodingProjectile::ignorePrevRotation)
      .field("explodeOnTimer", &ExplodingProjectile::explodeOnTimer)
      .field("explosionTimer", &ExplodingProjectile::explosionTimer)
      .validate(&ExplodingProjectile::checkScene);
}

// Every step of a flight reaches the bullet's own body and its impact effect; a template without
// them would fail on its first step in the middle of play.
bool ExplodingProjectile::checkScene(std::string& error) {
  if (!getComponent<Rigidbody>()) {
    error = "a bullet needs a Rigidbody on its own object";
    return false;
  }
  if (!impactPrefab) {
    error = "field 'impactPrefab': is not set";
    return false;
  }
  if (explodeOnTimer && !explosionPrefab) {
    error = "field 'explosionPrefab': is not set (the bullet explodes on its timer)";
    return false;
  }
  return true;
}

// The robot flag is tested first, so it wins if both flags are set: 0.5 rather than 0.25. A tank's
// bullet, or one without flags, hits with the full 1.
float ExplodingProjectile::damageFactor() const {
  if (isRobo) return kRobotFactor;
  if (isBird) return kBirdFactor;
  return 1.0f;
}

void ExplodingProjectile::Start() {
  thisRigidbody = getComponent<Rigidbody>();
  if (Missile) {
    // A target set beforehand is dropped. If no active "Target" is found the handle stays null,
    // and FixedUpdate skips the steering.
    missileTarget = nullptr;
    // Homing bullets are rare; a walk of the scene once per bullet is cheap enough.
    for (GameObject* root : scene().rootObjects())
      if (Transform* found = findTagged(root->transform(), "Target")) {
        missileTarget = found;
        break;
      }
  }
  thisCollider = getComponent<Collider>();
  // The first sweep begins here; left at the origin, it would run from there to the bullet and
  // could hit things far away.
  previousPosition = transform().position();
  scene().destroy(gameObject(), kLifetime);
}

void ExplodingProjectile::Update() {
  timer += Time::deltaTime();
  if (timer >= explosionTimer && explodeOnTimer) Explode();
}

void ExplodingProjectile::Explode() {
  scene().instantiate(explosionPrefab, transform().position(), math::kIdentity);
  scene().destroy(gameObject());
}

void ExplodingProjectile::FixedUpdate() {
  if (Missile && missileTarget) {
    Transform& t = transform();
    const Vector3 target = missileTarget->position();
    const Vector3 to = target - t.position();
    const float step = Time::fixedDeltaTime();
    const float left = glm::length(to);
    // The distance moved equals the step time, so this closes in at one unit per second: 0.02
    // units for a 0.02 second step. The projectileSpeed force comes on top. Snapping to the target
    // when it is within one step prevents overshooting and a division by zero distance.
    t.setPosition(left <= step ? target : t.position() + to / left * step);
    t.lookAt(target);
    thisRigidbody->addForce(t.forward() * projectileSpeed, ForceMode::Force);
  }
  if (LookRotation && timer >= kFaceVelocityAfter) {
    const Vector3 v = thisRigidbody->velocity();
    // A bullet at rest has no direction to face, so it keeps its last rotation.
    if (glm::dot(v, v) > 0) transform().setRotation(math::lookRotation(v));
  }
  // The sweep must come before previousPosition is renewed, or its path would have no length. A
  // hit moves the bullet to the hit point, so the next sweep starts there.
  CheckCollision(previousPosition);
  previousPosition = transform().position();
}

// Handles the nearest thing on the path, if any. The tag blocks only tell the hit object and
// request removal; control then runs on, so tagged hits also get the move to the hit point and the
// impact effect.
void ExplodingProjectile::CheckCollision(Vector3 prevPos) {
  const Vector3 now = transform().position();
  const Vector3 path = now - prevPos;
  const float length = glm::length(path);
  auto hit = Physics::raycast(prevPos, path, length);
  if (!hit) return;
  GameObject& other = hit->object();
  Scene& s = scene();
  if (other.compareTag("Enemy")) {
    if (auto health = other.getComponent<TargetScript>()) health->Damage(damageFactor());
    s.destroy(gameObject());
  }
  // Bullets fired by the player's forms carry one of these flags and do the player no damage; only
  // unflagged ones reach his health.
  if (other.compareTag("Player") && !isRobo && !isBird && !isTank) {
    if (auto health = other.getComponent<TargetScriptPlayer>()) health->Damage();
    s.destroy(gameObject());
  }
  if (other.compareTag("Traffic")) {
    // The traffic stop is reached by name, as scene wiring reaches operations.
    for (const auto& c : other.components())
      if (c->typeInfo().name() == "StoppringTraffic") {
        std::string error;
        if (!invokeOperation(*c, "Blast", CallArg::none(), &error))
          Debug::logError("combat: " + displayName() + ": " + error);
        break;
      }
    s.destroy(gameObject());
  }
  transform().setPosition(hit->point);
  s.instantiate(impactFor(other), hit->point, forwardOnto(hit->normal));
  // A timed bullet that is not homing matches neither branch: after hitting ground or a wall it
  // lives on until its timer or lifetime ends.
  if (!explodeOnTimer && !Missile) {
    s.destroy(gameObject());
  } else if (Missile) {
    thisRigidbody->setVelocity(Vector3(0, 0, 0));
    s.destroy(gameObject(), kHomingHitLinger);
  }
}

const TemplateRef& ExplodingProjectile::impactFor(const GameObject& hitObject) const {
  if (!groundImpactPrefab) return impactPrefab;
  const bool armour = hitObject.compareTag("Enemy") || hitObject.compareTag("Player") || hitObject.compareTag("Traffic");
  return armour ? impactPrefab : groundImpactPrefab;
}

void ExplodingProjectile::OnCollisionEnter(const Collision& collision) {
  // Contacts with effect objects count as no hit, so the bullet carries on without an impact.
  if (collision.gameObject().compareTag("FX")) return;
  const Quaternion rotation = ignorePrevRotation ? math::kIdentity : forwardOnto(collision.contact.normal);
  Scene& s = scene();
  s.instantiate(impactFor(collision.gameObject()), collision.contact.point, rotation);
  if (!explodeOnTimer && !Missile) {
    s.destroy(gameObject());
  } else if (Missile) {
    // The homing bullet lingers after its hit, so its collider is switched off to stop further
    // contacts from spawning more impacts.
    thisCollider->setEnabled(false);
    particleKillGroup->setActive(false);
    thisRigidbody->setVelocity(Vector3(0, 0, 0));
    s.destroy(gameObject(), kHomingHitLinger);
  }
}

}  // namespace tri
