/*
 * Turns the trigger zones the bird meets into a landing, a failure or a finished mission.
 * OnTriggerEnter picks the reaction by the zone's tag; crash, sink and finish each raise the
 * shared flag GameplayScriptNew::isGameComplete before anything else, so zones entered afterwards
 * do nothing. OnEnable lowers that flag unless an outcome is pending and marks the bird as
 * grounded, and leaving a ground zone marks it airborne, which a landing or a crash requires.
 * checkScene tests for the components and children these sequences rely on.
 */
#include "mission/vehicleControllerScript.h"

#include "forms/ControlSwitchScript.h"
#include "forms/MoveCarScript.h"
#include "mission/GameplayScriptNew.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/present/Animator.h"
#include "platform/present/AudioSource.h"
#include "platform/readymade/FollowCamera.h"

namespace tri {

namespace {

// Throws a message naming `what` instead of handing back null, so the sequences can use the
// reference unchecked.
template <class T>
T& own(const Component& self, const char* what) {
  if (auto p = self.gameObject().getComponent<T>()) return *p;
  throwMissingReference(self.displayName() + ": the bird's object has no " + what);
}

// Without a FollowCamera in the scene this does nothing, and the outcome still goes ahead.
void clearFollowTarget(const Component& self) {
  if (auto cam = self.scene().findFirst<FollowCamera>()) cam->clearTarget();
}

}  // namespace

void vehicleControllerScript::describe(Describe<vehicleControllerScript>& d) {
  d.field("myGameply", &vehicleControllerScript::myGameply).validate(&vehicleControllerScript::checkScene);
}

// The zone sequences reach these by type and by child index; one missing half-way through a crash
// would leave the mission marked as ended with no outcome ever shown, so the scene is refused instead.
bool vehicleControllerScript::checkScene(std::string& error) {
  if (!myGameply) {
    error = "field 'myGameply': is not set; fail, water and finish zones report to it";
    return false;
  }
  const GameObject& bird = gameObject();
  // Only the first absent component in this order is named: a bird lacking both Animator and
  // Rigidbody reports Animator. ControlSwitchScript alone may sit on an ancestor, matching the
  // lookup in OnEnable.
  const char* missing = !bird.getComponent<MoveCarScript>() ? "MoveCarScript"
                        : !bird.getComponent<Animator>()    ? "Animator"
                        : !bird.getComponent<BoxCollider>() ? "BoxCollider"
                        : !bird.getComponent<Rigidbody>()   ? "Rigidbody"
                        : !bird.getComponent<AudioSource>() ? "AudioSource"
                        : !bird.getComponentInParent<ControlSwitchScript>()
                            ? "ControlSwitchScript (here or on an ancestor)"
                            : nullptr;
  if (missing) {
    error = std::string("the bird's object needs a ") + missing + " for its zones to land, crash, sink or finish it";
    return false;
  }
  // The highest index used is 2, in both crash and sink, hence three children.
  if (bird.transform().childCount() < 3) {
    error = "the bird's object needs at least 3 children (fail and water zones switch them by index), has " +
            std::to_string(bird.transform().childCount());
    return false;
  }
  return true;
}

GameObject& vehicleControllerScript::child(int index) {
  Transform& t = transform();
  if (index >= t.childCount())
    throwMissingReference(displayName() + ": the bird's object needs at least 3 children, has " +
                          std::to_string(t.childCount()));
  return t.getChild(index).gameObject();
}

void vehicleControllerScript::OnEnable() {
  // The bird arriving while a fail or finish is already under way (the change into it was playing
  // when the mission failed) must not re-arm the zones and the enemy guns: the mission stays ended.
  if (!myGameply || !myGameply->outcomePending()) GameplayScriptNew::isGameComplete = false;
  // OnGround is static, so without this the value left by an earlier flight would carry over.
  OnGround = true;
  myControl = gameObject().getComponentInParent<ControlSwitchScript>();
}

void vehicleControllerScript::OnTriggerEnter(Collider& other) {
  const GameObject& zone = other.gameObject();
  if (zone.compareTag("Ground") && !GameplayScriptNew::isGameComplete) {
    // Only a touchdown from the air switches the view; entering another ground zone while still
    // marked grounded changes nothing.
    if (!OnGround) {
      OnGround = true;
      myControl->BirdThirdPerson();
    }
  }
  // A fail zone touched while grounded is ignored, whereas water and finish zones count in either
  // state.
  if (zone.compareTag("Fail") && !OnGround) {
    if (!GameplayScriptNew::isGameComplete) crash();
  }
  if (zone.compareTag("Water") && !GameplayScriptNew::isGameComplete) sink();
  if (zone.compareTag("Finish") && !GameplayScriptNew::isGameComplete) finish();
}

void vehicleControllerScript::OnTriggerExit(Collider& other) {
  if (other.gameObject().compareTag("Ground")) OnGround = false;
}

void vehicleControllerScript::crash() {
  GameplayScriptNew::isGameComplete = true;
  child(1).setActive(true);
  clearFollowTarget(*this);
  own<MoveCarScript>(*this, "MoveCarScript").setEnabled(false);
  own<Animator>(*this, "Animator").setEnabled(false);
  BoxCollider& box = own<BoxCollider>(*this, "BoxCollider");
  box.isTrigger = false;
  box.refresh();
  child(2).setActive(false);
  own<AudioSource>(*this, "AudioSource").setEnabled(false);
  myGameply->GameFailforAdsCalling();
}

// Unlike crash, this also hides child 0 and turns gravity on, and it leaves the Animator,
// BoxCollider and AudioSource as they are.
void vehicleControllerScript::sink() {
  GameplayScriptNew::isGameComplete = true;
  child(1).setActive(true);
  child(2).setActive(false);
  child(0).setActive(false);
  clearFollowTarget(*this);
  own<Rigidbody>(*this, "Rigidbody").setUseGravity(true);
  own<MoveCarScript>(*this, "MoveCarScript").setEnabled(false);
  myGameply->GameFailforAdsCalling();
}

void vehicleControllerScript::finish() {
  GameplayScriptNew::isGameComplete = true;
  clearFollowTarget(*this);
  myGameply->GameCompleteforAdsCalling();
}

}  // namespace tri
