/*
 * Puts a player form into its death state, takes it out again, and checks beforehand that the
 * objects this needs exist. Forms are told apart by component: MoveCarScript marks the flying one,
 * VehicleController the driven one, and a form with neither gets just the common steps. Parts are
 * reached by child index without a test, so the death and its undoing rely on checkDeathChildren
 * having passed, and an index changed in one of the three must change in the others.
 */
#include "combat/PlayerDeath.h"

#include "forms/MoveCarScript.h"
#include "mission/GameCompletFailScript.h"
#include "mission/GameplayScriptNew.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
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

// Depth-first, a parent before its children; an object counts only with both the tag and a Camera,
// and null means the subtree has none.
const GameObject* findMainCamera(const Transform& t) {
  const GameObject& o = t.gameObject();
  if (o.compareTag("MainCamera") && o.getComponent<Camera>()) return &o;
  for (const Transform* c : t.children())
    if (const GameObject* found = findMainCamera(*c)) return found;
  return nullptr;
}
}  // namespace

void playerDeathSequence(GameObject& form, GameplayScriptNew& gameplay) {
  // Read before the steps below touch the mission, so it tells of an outcome that was pending
  // before this death.
  const bool outcomeUnderWay = gameplay.outcomePending();
  GameplayScriptNew::isGameComplete = true;
  auto animator = form.getComponent<Animator>();
  if (animator) animator->setBool("isDeath", true);
  if (auto flight = form.getComponent<MoveCarScript>()) {
    flight->setEnabled(false);
    if (animator) animator->setEnabled(false);
    if (auto box = form.getComponent<BoxCollider>()) {
      // The flying form's box turns solid, so the wreck can land on things once gravity is
      // switched on below; refresh follows the change of the plain field.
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
  // The revive is the alternative to mission fail, so it is offered before any fail is scheduled;
  // no thanks and the offer's countdown start the fail themselves.
  auto outcome = gameplay.getComponent<GameCompletFailScript>();
  // offerRevive is tested last, so no offer is opened when an outcome is already pending; when it
  // returns false, the fail starts at once.
  if (!outcomeUnderWay && outcome && outcome->offerRevive()) return;
  gameplay.GameFailforAdsCalling();
}

// Restores the form alone: the camera scripts, the camera's "On" flag, isGameComplete and the game
// buttons, which the death also changed, are not touched here.
void undoPlayerDeath(GameObject& form) {
  auto animator = form.getComponent<Animator>();
  if (animator) animator->setBool("isDeath", false);
  auto body = form.getComponent<Rigidbody>();
  if (form.getComponent<MoveCarScript>()) {
    if (animator) animator->setEnabled(true);
    if (auto box = form.getComponent<BoxCollider>()) {
      box->isTrigger = true;
      box->refresh();
    }
    child(form, 2).setActive(true);
    if (auto audio = form.getComponent<AudioSource>()) audio->setEnabled(true);
    if (body) body->setUseGravity(false);
  }
  if (form.getComponent<VehicleController>()) {
    child(form, 6).setActive(false);
    child(form, 7).setActive(true);
  }
  // Speed gathered while the wreck fell or rolled would otherwise carry over into the revived
  // form; a kinematic body is not moved by velocity and is skipped.
  if (body && !body->isKinematic) {
    body->setVelocity(Vector3(0, 0, 0));
    body->setAngularVelocity(Vector3(0, 0, 0));
  }
  child(form, 1).setActive(false);
}

// The count needed is the highest index used plus one: the vehicle controller uses index 7, so 8
// children. It is tested first because 8 also covers index 2, should a form carry both components.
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
  if (form.transform().childCount() >= needed) {
    // The camera step comes before mission fail is started: a camera without its animation would
    // leave the mission ended with no outcome ever shown.
    const GameObject* camera = nullptr;
    for (GameObject* root : form.scene().rootObjects())
      if ((camera = findMainCamera(root->transform()))) break;
    auto animator = camera ? camera->getComponent<Animator>() : nullptr;
    if (animator && animator->controller && animator->controller->parameterIndex("On") >= 0) return true;
    // The message names the first link that is missing; an Animator without a controller is also
    // reported as lacking the parameter.
    error =
        "the player's death sets \"On\" on the main camera's Animator, but the scene's main camera (tagged "
        "\"MainCamera\") " +
        std::string(!camera     ? "is missing"
                    : !animator ? "has no Animator"
                                : "has no parameter \"On\"");
    return false;
  }
  error = (field ? std::string("field '") + field + "': " : std::string()) + "the player's death addresses child " +
          why + " of '" + form.path() + "', which has " + std::to_string(form.transform().childCount()) + " children";
  return false;
}

}  // namespace tri
