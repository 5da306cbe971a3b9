#include "combat/gunHandlerScript.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "combat/TargetScript.h"
#include "platform/core/ListChecks.h"
#include "platform/core/Scene.h"
#include "platform/core/Template.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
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

void gunHandlerScript::aimStep() {
  Transform& muzzle = BulletPosition[0]->transform();
  auto aim = Physics::raycast(muzzle.position(), muzzle.forward(), kRayLength);
  if (aim && aim->object().compareTag("Enemy")) {
    crossHare->transform().setPosition(aim->point);
    lookAtObject->setPosition(aim->point);
  } else {
    restPose();
  }

  const Vector3 gunPosition = transform().position();
  scene().findAll(enemies_);
  for (TargetScript* enemy : enemies_) {
    if (!enemy->isActiveAndEnabled()) continue;
    Transform& et = enemy->transform();
    if (!(glm::distance(gunPosition, et.position()) < static_cast<float>(radiusYouWant))) continue;
    const Vector3 aimPoint = et.getChild(0).position();
    auto sight = Physics::raycast(Eye->position(), aimPoint - gunPosition, kRayLength);
    if (!sight) continue;
    if (sight->object().compareTag("Enemy")) {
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
    } else {
      restPose();
    }
  }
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
