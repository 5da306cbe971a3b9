#include "combat/PlayerDeath.h"

#include "forms/MoveCarScript.h"
#include "mission/GameplayScriptNew.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/present/Animator.h"
#include "platform/present/AudioSource.h"
#include "platform/present/Camera.h"
#include "platform/readymade/FollowCamera.h"
#include "platform/readymade/OrbitCamera.h"
#include "platform/readymade/VehicleController.h"

namespace tri {

namespace {
GameObject& child(GameObject& o, int index) { return o.transform().getChild(index).gameObject(); }
}  // namespace

void playerDeathSequence(GameObject& form, GameplayScriptNew& gameplay) {
  GameplayScriptNew::isGameComplete = true;
  auto animator = form.getComponent<Animator>();
  if (animator) animator->setBool("isDeath", true);
  if (auto flight = form.getComponent<MoveCarScript>()) {
    flight->setEnabled(false);
    if (animator) animator->setEnabled(false);
    if (auto box = form.getComponent<BoxCollider>()) {
      box->isTrigger = false;
      box->refresh();
    }
    child(form, 2).setActive(false);
    if (auto audio = form.getComponent<AudioSource>()) audio->setEnabled(false);
  }
  if (form.getComponent<VehicleController>()) {
    child(form, 6).setActive(true);
    child(form, 7).setActive(false);
  }
  if (auto body = form.getComponent<Rigidbody>()) body->setUseGravity(true);
  child(form, 1).setActive(true);

  GameObject& cameraObject = Camera::main()->gameObject();
  if (auto orbit = cameraObject.getComponentInParent<OrbitCamera>()) orbit->setEnabled(false);
  if (auto follow = cameraObject.getComponentInParent<FollowCamera>()) follow->setEnabled(false);
  cameraObject.getComponent<Animator>()->setBool("On", true);

  gameplay.HideGameButtons();
  gameplay.GameFailforAdsCalling();
}

bool checkDeathChildren(const GameObject& form, const char* field, std::string& error) {
  int needed = 2;
  const char* why = "index 1 (the wreck)";
  if (form.getComponent<VehicleController>()) {
    needed = 8;
    why = "indexes 6 and 7 (its vehicle controller)";
  } else if (form.getComponent<MoveCarScript>()) {
    needed = 3;
    why = "index 2 (its flight control)";
  }
  if (form.transform().childCount() >= needed) return true;
  error = (field ? std::string("field '") + field + "': " : std::string()) + "the player's death addresses child " +
          why + " of '" + form.path() + "', which has " + std::to_string(form.transform().childCount()) + " children";
  return false;
}

}  // namespace tri
