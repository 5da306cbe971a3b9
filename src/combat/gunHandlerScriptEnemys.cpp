/*
 * Each frame Update decides whether the gun may act, turns it toward the player's active form,
 * then casts a ray from the muzzle along its forward axis. A hit tagged "Player" goes to
 * FireButtonClickDown, which holds the cool-down in nextimeFire and passes the permitted shots to
 * Shoot. Start must have run first, because Update reads the active form through MyControl.
 */
#include "combat/gunHandlerScriptEnemys.h"

#include "forms/ControlSwitchScript.h"
#include "mission/GameplayScriptNew.h"
#include "mission/ObjectiveDialogScriptNew.h"
#include "platform/core/Scene.h"
#include "platform/core/Template.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/present/AudioSource.h"
#include "platform/present/ParticleSystem.h"

namespace tri {

void gunHandlerScriptEnemys::describe(Describe<gunHandlerScriptEnemys>& d) {
  d.field("LookAt", &gunHandlerScriptEnemys::LookAt)
      .field("LookAtLimit", &gunHandlerScriptEnemys::LookAtLimit)
      .field("fire", &gunHandlerScriptEnemys::fire)
      .field("bulletSpeed", &gunHandlerScriptEnemys::bulletSpeed)
      .field("bullet", &gunHandlerScriptEnemys::bullet)
      .field("fireRate", &gunHandlerScriptEnemys::fireRate)
      .field("imatForce", &gunHandlerScriptEnemys::imatForce)
      .field("BulletPosition", &gunHandlerScriptEnemys::BulletPosition)
      .field("muzzleFlash", &gunHandlerScriptEnemys::muzzleFlash)
      .field("impactEffect", &gunHandlerScriptEnemys::impactEffect)
      .validate(&gunHandlerScriptEnemys::checkScene)
      .call("FireButtonClickDown", &gunHandlerScriptEnemys::FireButtonClickDown)
      .call("Shoot", &gunHandlerScriptEnemys::Shoot);
}

// Shoot and Update dereference these references without testing them, so a scene lacking one is
// refused here with a text naming the field.
bool gunHandlerScriptEnemys::checkScene(std::string& error) {
  auto fail = [&error](const char* text) {
    error = text;
    return false;
  };
  if (!BulletPosition) return fail("field 'BulletPosition': is not set");
  if (!bullet) return fail("field 'bullet': is not set");
  // Shoot pushes each copy through the Rigidbody on its root; one on a child would not be found.
  if (!bullet.get()->root().getComponent<Rigidbody>())
    return fail("field 'bullet': the template has no Rigidbody on its root");
  if (!muzzleFlash) return fail("field 'muzzleFlash': is not set");
  if (!getComponent<AudioSource>()) return fail("an enemy gun needs an AudioSource on its own object");
  if (LookAtLimit && transform().childCount() == 0)
    return fail("field 'LookAtLimit': is on, but the gun has no first child to turn");
  return true;
}

void gunHandlerScriptEnemys::Start() { MyControl = scene().findFirst<ControlSwitchScript>(); }

void gunHandlerScriptEnemys::Update() {
  if (GameplayScriptNew::isGameComplete) return;
  // Nothing shoots before the player can act.
  if (ObjectiveDialogScriptNew::showing(scene())) return;
  GameObject* player = MyControl->PlayerActive.get();
  if (!player) return;
  // Written as a negated "less than", so exactly 50 units away is already out of range.
  if (!(glm::distance(transform().position(), player->transform().position()) < static_cast<float>(radiusYouWant)))
    return;
  // The form's first child is the aim point, so child order in the form matters.
  const Vector3 aimPoint = player->transform().getChild(0).position();
  if (LookAtLimit) {
    Transform& turret = transform().getChild(0);
    turret.lookAt(aimPoint);
    // lookAt may also pitch the turret; keeping only local yaw leaves it level relative to the
    // gun.
    turret.setLocalEulerAngles(Vector3(0, turret.localEulerAngles().y, 0));
  } else if (LookAt) {
    transform().lookAt(aimPoint);
  }
  Transform& muzzle = BulletPosition->transform();
  auto hit = Physics::raycast(muzzle.position(), muzzle.forward(), kRayLength);
  if (hit && hit->object().compareTag("Player")) FireButtonClickDown();
}

void gunHandlerScriptEnemys::FireButtonClickDown() {
  const float now = Time::time();
  if (now < nextimeFire) return;
  // Counted from the actual shot: one due at 13.3 but fired at 13.32 allows the next at 14.32.
  nextimeFire = now + kShotInterval;
  Shoot();
}

// Has no cool-down of its own, so a call by its registered name fires at once.
void gunHandlerScriptEnemys::Shoot() {
  getComponent<AudioSource>()->playOneShot(fire, 1);
  muzzleFlash->play();
  Transform& muzzle = BulletPosition->transform();
  GameObject& copy = scene().instantiate(bullet, muzzle.position(), muzzle.rotation());
  copy.getComponent<Rigidbody>()->addForce(muzzle.forward() * kLaunchForce, ForceMode::Force);
}

}  // namespace tri
