#include "combat/gunHandlerScript.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "combat/TargetScript.h"
#include "platform/core/ListChecks.h"
#include "platform/core/Scene.h"
#include "platform/core/Template.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/present/AudioSource.h"
#include "platform/present/ParticleSystem.h"
#include "platform/readymade/AimBehaviour.h"

namespace tri {

namespace {
const Vector3 kCrossRest(0, 1.823f, 15);
const Vector3 kLookRest(0, 1.223f, 30);
const Vector3 kCrossFlat(0, 0, 22);
const Vector3 kLookFlat(0, 1.623f, 30);
const Vector3 kCrossReset(0, 1.623f, 18);

std::string shown(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

bool setError(std::string& error, const std::string& text) {
  error = text;
  return false;
}
}  // namespace

void gunHandlerScript::describe(Describe<gunHandlerScript>& d) {
  d.field("Eye", &gunHandlerScript::Eye)
      .field("Sound", &gunHandlerScript::Sound)
      .field("isLookAt", &gunHandlerScript::isLookAt)
      .field("Robo", &gunHandlerScript::Robo)
      .field("TotalGuns", &gunHandlerScript::TotalGuns)
      .field("fire", &gunHandlerScript::fire)
      .field("crossHare", &gunHandlerScript::crossHare)
      .field("bulletSpeed", &gunHandlerScript::bulletSpeed)
      .field("bullet", &gunHandlerScript::bullet)
      .field("range", &gunHandlerScript::range)
      .field("damage", &gunHandlerScript::damage)
      .field("fireRate", &gunHandlerScript::fireRate)
      .field("imatForce", &gunHandlerScript::imatForce)
      .field("BulletPosition", &gunHandlerScript::BulletPosition)
      .field("muzzleFlash", &gunHandlerScript::muzzleFlash)
      .field("smoke", &gunHandlerScript::smoke)
      .field("bulletP", &gunHandlerScript::bulletP)
      .field("impactEffect", &gunHandlerScript::impactEffect)
      .field("lookAtObject", &gunHandlerScript::lookAtObject)
      .validate(&gunHandlerScript::checkScene)
      .call("FireButtonClickDown", &gunHandlerScript::FireButtonClickDown)
      .call("RsetCross", &gunHandlerScript::RsetCross)
      .call("Shoot", &gunHandlerScript::Shoot)
      .call("fireBullet", &gunHandlerScript::fireBullet);
}

// What the aim step and a shot reach by position or without a check; a scene short of it would
// stop the gun every frame, and a rate of 0 or less would put the next shot at infinity.
bool gunHandlerScript::checkScene(std::string& error) {
  if (!(fireRate > 0))
    return setError(error, "field 'fireRate': must be greater than 0 (shots per second), is " + shown(fireRate));
  const std::size_t muzzles = twoBarrels() ? 2 : 1;
  if (!requireEntries(BulletPosition, muzzles, "BulletPosition", error)) return false;
  const int barrels = twoBarrels() ? 2 : 1;
  if (transform().childCount() < barrels)
    return setError(error, "the gun needs " + std::to_string(barrels) + " barrel children for 'TotalGuns' " +
                               std::to_string(TotalGuns) + ", has " + std::to_string(transform().childCount()));
  if (!Eye) return setError(error, "field 'Eye': is not set");
  if (!crossHare) return setError(error, "field 'crossHare': is not set");
  if (!lookAtObject) return setError(error, "field 'lookAtObject': is not set");
  if (!bullet) return setError(error, "field 'bullet': is not set");
  if (!bullet.get()->root().getComponent<Rigidbody>())
    return setError(error, "field 'bullet': the template '" + bullet.get()->name() + "' has no Rigidbody on its root");
  // Every entry of the effect lists is played on each shot.
  if (!requireEntries(muzzleFlash, muzzleFlash.size(), "muzzleFlash", error) ||
      !requireEntries(smoke, smoke.size(), "smoke", error) ||
      !requireEntries(bulletP, bulletP.size(), "bulletP", error))
    return false;
  if (Robo && !gameObject().getComponentInParent<AimBehaviour>())
    return setError(error, "field 'Robo': is on, but neither the gun nor a parent has an AimBehaviour");
  if (Sound && !getComponent<AudioSource>())
    return setError(error, "field 'Sound': is on, but the gun has no AudioSource");
  return true;
}

Transform& gunHandlerScript::barrel(int i) { return transform().getChild(i); }

void gunHandlerScript::restPose() {
  Transform& cross = crossHare->transform();
  cross.setLocalPosition(kCrossRest);
  lookAtObject->setLocalPosition(kLookRest);
  if (isLookAt) {
    barrel(0).lookAt(lookAtObject->position());
    if (twoBarrels()) barrel(1).lookAt(lookAtObject->position());
  } else {
    barrel(0).setLocalRotation(math::euler(0, 180, 0));
    cross.setLocalPosition(kCrossFlat);
    lookAtObject->setLocalPosition(kLookFlat);
  }
}

void gunHandlerScript::Update() { aimStep(); }

void gunHandlerScript::pullToward(const Vector3& aimPoint) {
  barrel(0).lookAt(aimPoint);
  if (twoBarrels()) barrel(1).lookAt(aimPoint);
  if (isLookAt) {
    Vector3 e = barrel(0).localEulerAngles();
    barrel(0).setLocalEulerAngles(Vector3(e.x, std::clamp(e.y, 135.0f, 225.0f), 0));
    if (twoBarrels()) {
      e = barrel(1).localEulerAngles();
      barrel(1).setLocalEulerAngles(Vector3(e.x, std::clamp(e.y, 145.0f, 215.0f), 0));
    }
  } else {
    const float y = barrel(0).localEulerAngles().y;
    barrel(0).setLocalEulerAngles(Vector3(0, std::clamp(y, 110.0f, 250.0f), 0));
  }
}

// Whether a pull's outcome is free of the pulls before it: every pull writes its pieces of the pose
// whole (the barrels toward a point that the pull does not move, the rest positions, the barrels
// toward a look-at point that no barrel carries) and no ray can see what a pull moves. Then only the
// last writer of each piece counts.
bool gunHandlerScript::pullsCommute() const {
  const int barrels = twoBarrels() ? 2 : 1;
  if (transform().childCount() < barrels || !Eye || !crossHare || !lookAtObject) return false;
  const Transform* moved[] = {&transform().getChild(0), barrels > 1 ? &transform().getChild(1) : nullptr,
                              &crossHare->transform(), lookAtObject.get()};
  for (const Transform* m : moved) {
    if (!m) continue;
    if (Eye.get() == m || Eye->isChildOf(*m)) return false;
    if (m->gameObject().getComponentInChildren<Collider>(true)) return false;
  }
  for (int i = 0; i < barrels; ++i)
    if (lookAtObject->isChildOf(transform().getChild(i))) return false;
  return true;
}

std::optional<RaycastHit> gunHandlerScript::ray(const Vector3& origin, const Vector3& way, float length) {
  return world_ ? world_->raycast(origin, way, length) : std::nullopt;
}

// The rigid bodies that are no enemy and that a sight ray from the eye could reach; false when they are too
// many for testing each one on every ray to beat a ray through the crowd.
bool gunHandlerScript::gatherBlockers(const Vector3& eye) {
  constexpr std::size_t kMostBlockers = 16;
  if (!world_) return false;
  if (bodiesVersion_ != scene().findVersion()) {
    scene().findAll(bodies_);
    others_.clear();
    enemiesInOrder_.clear();
    for (Rigidbody* body : bodies_) {
      if (body->gameObject().compareTag("Enemy"))
        enemiesInOrder_.push_back({&body->gameObject(), body});
      else
        others_.push_back(body);
    }
    bodiesVersion_ = scene().findVersion();
    // Sorted by object, so each ray finds its enemy's body without a search of its components (any
    // enemy's body hit serves, so which of two on one object is found does not matter); sorted again
    // only when the enemies' bodies changed, as they seldom do while bullets come and go.
    if (enemiesInOrder_ != enemiesSortedFrom_) {
      enemiesSortedFrom_ = enemiesInOrder_;
      enemyBodies_ = enemiesInOrder_;
      std::sort(enemyBodies_.begin(), enemyBodies_.end(),
                [](const EnemyBody& a, const EnemyBody& b) { return std::less<>()(a.object, b.object); });
    }
  }
  blockers_.clear();
  for (Rigidbody* body : others_) {
    if (!world_->raycastCanHit(*body, eye, kRayLength * 1.001f + 0.001f)) continue;
    if (blockers_.size() == kMostBlockers) return false;
    blockers_.push_back(body);
  }
  return true;
}

// Whether an enemy's sight ray surely ends on an enemy, told without a walk through the crowd:
// the ray hits the enemy's own body, and nothing that is no enemy (the world without bodies, the
// blockers) lies on the ray as far as that hit and a little beyond. The first hit is then this
// enemy or one before it, as the full ray finds. The little beyond leaves a near tie, which the
// full ray's box tests might settle either way at a rounding's distance, to the full ray, as it
// does a miss of the enemy's own body.
bool gunHandlerScript::surelySeen(TargetScript& enemy, const Vector3& eye, const Vector3& way) {
  const GameObject* object = &enemy.gameObject();
  auto at = std::lower_bound(enemyBodies_.begin(), enemyBodies_.end(), object,
                             [](const EnemyBody& e, const GameObject* o) { return std::less<>()(e.object, o); });
  if (at == enemyBodies_.end() || at->object != object) return false;
  Rigidbody* own = at->body;
  return world_->raycastBodiesUnblocked({&own, 1}, blockers_, eye, way, kRayLength, 0.001f).has_value();
}

// Each enemy in range and in sight pulls the barrels, each blocked one restores the rest pose, in the
// order of the list: the last of them wins each piece of the pose. So the enemies are taken from the
// end of the list, each one's sight ray cast, until every piece has its last writer (the crosshair and
// look-at point: a blocked enemy, or the aim step's own rest pose; the barrels: an enemy in sight, or a
// blocked one in look-at mode; without look-at mode a blocked enemy sets barrel 0 only), and those
// writers alone are played in list order. In a crowd that is a ray or two instead of one per enemy.
void gunHandlerScript::pullByEveryEnemy(const Vector3& gunPosition) {
  inRange_.clear();
  bool aimPointsKnown = true;
  for (TargetScript* enemy : enemies_) {
    if (!enemy->isActiveAndEnabled()) continue;
    Transform& et = enemy->transform();
    if (!(glm::distance(gunPosition, et.position()) < static_cast<float>(radiusYouWant))) continue;
    inRange_.push_back(enemy);
    aimPointsKnown = aimPointsKnown && et.childCount() > 0;
  }
  if (inRange_.empty()) return;
  // An enemy without its aim point stops the step where the list reaches it, after the pulls before it.
  const bool fromTheEnd = aimPointsKnown && pullsCommute();
  if (!fromTheEnd) {
    for (TargetScript* enemy : inRange_) {
      const Vector3 aimPoint = enemy->transform().getChild(0).position();
      auto sight = ray(Eye->position(), aimPoint - gunPosition);
      if (!sight) continue;
      if (sight->object().compareTag("Enemy"))
        pullToward(aimPoint);
      else
        restPose();
    }
    return;
  }
  const Vector3 eye = Eye->position();
  const bool quick = gatherBlockers(eye);
  bool crossOpen = !crossRested_;
  bool barrel0Open = true;
  bool barrel1Open = twoBarrels();
  lastPulls_.clear();
  for (auto it = inRange_.rbegin(); it != inRange_.rend() && (crossOpen || barrel0Open || barrel1Open); ++it) {
    const Vector3 aimPoint = (*it)->transform().getChild(0).position();
    const Vector3 way = aimPoint - gunPosition;
    bool seen = quick && surelySeen(**it, eye, way);
    if (!seen) {
      auto sight = ray(eye, way);
      if (!sight) continue;
      seen = sight->object().compareTag("Enemy");
    }
    if (seen) {
      if (barrel0Open || barrel1Open) lastPulls_.push_back({true, aimPoint});
      barrel0Open = barrel1Open = false;
    } else {
      if (crossOpen || barrel0Open || (isLookAt && barrel1Open)) lastPulls_.push_back({false, aimPoint});
      crossOpen = barrel0Open = false;
      if (isLookAt) barrel1Open = false;
    }
  }
  for (auto it = lastPulls_.rbegin(); it != lastPulls_.rend(); ++it) {
    if (it->seen)
      pullToward(it->aimPoint);
    else
      restPose();
  }
}

void gunHandlerScript::aimStep() {
  // The gun's rays ask its own scene's world, whichever scene the engine runs.
  world_ = PhysicsWorld::find(scene());
  Transform& muzzle = BulletPosition[0]->transform();
  auto aim = ray(muzzle.position(), muzzle.forward());
  crossRested_ = !(aim && aim->object().compareTag("Enemy"));
  if (!crossRested_) {
    crossHare->transform().setPosition(aim->point);
    lookAtObject->setPosition(aim->point);
  } else {
    restPose();
  }
  scene().findAll(enemies_);
  pullByEveryEnemy(transform().position());
}

void gunHandlerScript::FireButtonClickDown() {
  const float now = Time::time();
  if (now < nextimeFire) return;
  nextimeFire = now + 1 / fireRate;
  // The robot's body turns toward the camera's aim before the shot, not after it, and its guns aim
  // again from there: the first shot after a camera turn goes where the crosshair points rather
  // than where the robot faced before.
  if (Robo) {
    transform().gameObject().getComponentInParent<AimBehaviour>()->turnTowardAim();
    aimStep();
  }
  Shoot();
}

void gunHandlerScript::Shoot() {
  if (Sound) getComponent<AudioSource>()->playOneShot(fire, 1);
  for (auto& p : muzzleFlash) p->play();
  for (auto& p : bulletP) p->play();
  for (auto& p : smoke) p->play();
  fireBullet();
}

void gunHandlerScript::fireBullet() {
  const int barrels = twoBarrels() ? 2 : 1;
  for (int i = 0; i < barrels; ++i) {
    Transform& muzzle = BulletPosition[static_cast<std::size_t>(i)]->transform();
    GameObject& copy = scene().instantiate(bullet, muzzle.position(), muzzle.rotation());
    copy.getComponent<Rigidbody>()->addForce(muzzle.forward() * kLaunchForce, ForceMode::Force);
  }
}

void gunHandlerScript::RsetCross() {
  crossHare->transform().setLocalPosition(kCrossReset);
  lookAtObject->setLocalPosition(kLookFlat);
  barrel(0).lookAt(lookAtObject->position());
  if (twoBarrels()) barrel(1).lookAt(lookAtObject->position());
}

}  // namespace tri
