/*
 * Changes the player between robot, tank and bird in two steps. A call such as Tank hides the
 * current form and shows a transformation model in its place; the matching Making call later hides
 * the model and brings in the new form with its controls, camera and pose. PlayerActive holds the
 * current form for other scripts and changes only in the second step. Each first step therefore
 * needs its own second step, or the controls stay hidden.
 */
#include "forms/ControlSwitchScript.h"

#include "forms/MoveCarScript.h"
#include "mission/GameplayScriptNew.h"
#include "platform/core/ListChecks.h"
#include "platform/core/Math.h"
#include "platform/core/Transform.h"
#include "platform/present/Animator.h"
#include "platform/present/ui/UIGraphics.h"
#include "platform/readymade/FollowCamera.h"
#include "platform/readymade/Minimap.h"
#include "platform/readymade/OrbitCamera.h"

namespace tri {

namespace {

// These index both AllControls and AllVehicleSet, so the two lists must keep the same order.
constexpr int kRobot = 0, kTankForm = 1, kBirdForm = 2;
constexpr float kBirdCameraHeight = 3.5f, kBirdCameraDistance = 8.0f;
// Positions in AllTransformation, one model for each direction of change.
constexpr int kRobotToTank = 0, kRobotToBird = 1, kTankToRobot = 2, kBirdToRobot = 3;

// A too-short list is a broken scene; the error names the list so the loop's line says what to fix.
GameObject& entry(const std::vector<Handle<GameObject>>& list, int i, const Component& owner, const char* what) {
  // The negative test comes first, since a negative index cast to size_t would become a huge
  // number.
  if (i < 0 || static_cast<std::size_t>(i) >= list.size())
    throwMissingReference(owner.displayName() + ": '" + what + "' has no entry " + std::to_string(i));
  GameObject* o = list[static_cast<std::size_t>(i)].get();
  if (!o) throwMissingReference(owner.displayName() + ": '" + what + "' entry " + std::to_string(i) + " is not set");
  return *o;
}

// Entries removed since the scene loaded are skipped: hiding "every" panel must not stop halfway.
void showOnly(const std::vector<Handle<GameObject>>& list, GameObject& shown) {
  for (const auto& h : list)
    if (GameObject* o = h.get()) o->setActive(false);
  // Shown after the loop, because the loop also switches this object off when it is in the list.
  shown.setActive(true);
}

}  // namespace

void ControlSwitchScript::describe(Describe<ControlSwitchScript>& d) {
  d.field("mapController", &ControlSwitchScript::mapController)
      .field("PlayerActive", &ControlSwitchScript::PlayerActive)
      .field("TouchPad", &ControlSwitchScript::TouchPad)
      .field("myGameply", &ControlSwitchScript::myGameply)
      .field("CameraController", &ControlSwitchScript::CameraController)
      .field("AllControls", &ControlSwitchScript::AllControls)
      .field("AllVehicleSet", &ControlSwitchScript::AllVehicleSet)
      .field("AllTransformation", &ControlSwitchScript::AllTransformation)
      .validate(&ControlSwitchScript::checkScene)
      .call("Tank", &ControlSwitchScript::Tank)
      .call("Bird", &ControlSwitchScript::Bird)
      .call("TankThirdPerson", &ControlSwitchScript::TankThirdPerson)
      .call("BirdThirdPerson", &ControlSwitchScript::BirdThirdPerson)
      .call("TankMaking", &ControlSwitchScript::TankMaking)
      .call("BirdMaking", &ControlSwitchScript::BirdMaking)
      .call("TankThirdPersonMaking", &ControlSwitchScript::TankThirdPersonMaking)
      .call("BirdThirdPersonMaking", &ControlSwitchScript::BirdThirdPersonMaking)
      .call("RotationSet", &ControlSwitchScript::RotationSet)
      .call("Rotation", &ControlSwitchScript::Rotation);
}

// The lists are checked before anything else because the bird test near the end indexes
// AllVehicleSet directly.
bool ControlSwitchScript::checkScene(std::string& error) {
  if (!requireEntries(AllControls, 3, "AllControls", error) ||
      !requireEntries(AllVehicleSet, 3, "AllVehicleSet", error) ||
      !requireEntries(AllTransformation, 4, "AllTransformation", error))
    return false;
  auto missing = [&error](const char* field, const char* what) {
    error = std::string("field '") + field + "': " + what;
    return false;
  };
  if (!mapController) return missing("mapController", "is not set");
  if (!TouchPad) return missing("TouchPad", "is not set");
  if (!myGameply) return missing("myGameply", "is not set");
  if (!CameraController) return missing("CameraController", "is not set");
  const GameObject& rig = *CameraController;
  if (!rig.getComponent<OrbitCamera>() || !rig.getComponent<FollowCamera>())
    return missing("CameraController", "needs both an OrbitCamera and a FollowCamera");
  // The child count is tested first, so getChild(0) is reached only when a child exists.
  if (rig.transform().childCount() == 0 || !rig.transform().getChild(0).gameObject().getComponent<Animator>())
    return missing("CameraController", "needs a first child with an Animator (parameter \"On\")");
  if (!AllVehicleSet[2]->getComponent<MoveCarScript>())
    return missing("AllVehicleSet", "entry 2 (the bird) has no MoveCarScript");
  return true;
}

// These three look the entry up anew on each call, so an object removed after loading is reported
// with its list and index.
GameObject& ControlSwitchScript::control(int i) { return entry(AllControls, i, *this, "AllControls"); }
GameObject& ControlSwitchScript::form(int i) { return entry(AllVehicleSet, i, *this, "AllVehicleSet"); }
GameObject& ControlSwitchScript::model(int i) { return entry(AllTransformation, i, *this, "AllTransformation"); }

// The component getters repeat what checkScene tested, since a component can be gone by the time a
// change runs.
OrbitCamera& ControlSwitchScript::orbitCamera() {
  if (auto c = CameraController->getComponent<OrbitCamera>()) return *c;
  throwMissingReference(displayName() + ": 'CameraController' has no OrbitCamera");
}

FollowCamera& ControlSwitchScript::followCamera() {
  if (auto c = CameraController->getComponent<FollowCamera>()) return *c;
  throwMissingReference(displayName() + ": 'CameraController' has no FollowCamera");
}

Animator& ControlSwitchScript::cameraAnimator() {
  Transform& rig = CameraController->transform();
  if (rig.childCount() > 0)
    if (auto a = rig.getChild(0).gameObject().getComponent<Animator>()) return *a;
  throwMissingReference(displayName() + ": the first child of 'CameraController' has no Animator");
}

MoveCarScript& ControlSwitchScript::flightControl() {
  if (auto m = form(kBirdForm).getComponent<MoveCarScript>()) return *m;
  throwMissingReference(displayName() + ": form object 2 of 'AllVehicleSet' has no MoveCarScript");
}

// Puts the robot in charge whatever was active before. backToRobot calls it again during play, so
// it must stay repeatable.
void ControlSwitchScript::Start() {
  TouchPad->setEnabled(true);
  orbitCamera().setEnabled(true);
  followCamera().setEnabled(false);
  showOnly(AllControls, control(kRobot));
  showOnly(AllVehicleSet, form(kRobot));
  GameplayScriptNew::fly = false;
  // Set here without telling the minimap; backToRobot follows up with RotationSet for that.
  PlayerActive = &form(kRobot);
}

// Returns to the robot without playing a model, also from the middle of a change: it hides the
// models, resets the camera animation and stops flight control, which Start does not touch. The
// robot keeps its own last pose, as none is copied.
void ControlSwitchScript::backToRobot() {
  for (const auto& h : AllTransformation)
    if (GameObject* o = h.get()) o->setActive(false);
  cameraAnimator().setBool("On", false);
  flightControl().setEnabled(false);
  Start();
  // Must follow Start, which points PlayerActive at the robot that the minimap is to track.
  RotationSet();
}

// First half of a change. PlayerActive still names the leaving form, so scripts reading it keep
// using the hidden form's position until completeChange.
void ControlSwitchScript::beginChange(int leavingForm, int shownModel) {
  for (const auto& h : AllControls)
    if (GameObject* o = h.get()) o->setActive(false);
  cameraAnimator().setBool("On", true);
  GameObject& leaving = form(leavingForm);
  leaving.setActive(false);
  GameObject& m = model(shownModel);
  m.setActive(true);
  // The model takes the place and heading of the form it replaces, so the change plays where the
  // player stood.
  m.transform().setPosition(leaving.transform().position());
  m.transform().setRotation(leaving.transform().rotation());
}

void ControlSwitchScript::Tank() { beginChange(kRobot, kRobotToTank); }
void ControlSwitchScript::Bird() { beginChange(kRobot, kRobotToBird); }
void ControlSwitchScript::TankThirdPerson() { beginChange(kTankForm, kTankToRobot); }
void ControlSwitchScript::BirdThirdPerson() { beginChange(kBirdForm, kBirdToRobot); }

// Second half of a change. The caller passes a matching set: BirdMaking, for example, gives model
// 1, arriving form 2, left form 0 and Arrival::Bird. A wrong left form would place the arriving
// one at an outdated pose.
void ControlSwitchScript::completeChange(int playedModel, int arrivingForm, int leftForm, Arrival arrival) {
  GameObject& arriving = form(arrivingForm);
  // Set before RotationSet at the end, which hands this form's transform to the minimap.
  PlayerActive = &arriving;

  cameraAnimator().setBool("On", false);
  model(playedModel).setActive(false);

  // Tank and bird share the follow camera while the robot uses the orbit camera, so exactly one of
  // the two is enabled after this block.
  const bool vehicle = arrival != Arrival::Robot;
  if (vehicle) {
    orbitCamera().setEnabled(false);
    followCamera().setEnabled(true);
    followCamera().setTarget(&arriving.transform());
  } else {
    orbitCamera().setEnabled(true);
    followCamera().setEnabled(false);
  }

  // Every form aims with drags: the orbit camera reads them for the robot, the vehicles turn by them.
  TouchPad->setEnabled(true);
  if (vehicle) CameraController->setActive(true);

  // Panel and form share one index, so the arriving form gets its own controls.
  showOnly(AllControls, control(arrivingForm));
  showOnly(AllVehicleSet, arriving);

  // Assigned on each arrival, so landing as robot or tank also clears the flag.
  GameplayScriptNew::fly = arrival == Arrival::Bird;
  // Only after `fly` is set: the controller stores a vertical command only while flying.
  if (arrival == Arrival::Bird) myGameply->VerticalMovement(-0.5f);

  // The form object that was left stood still while hidden; the model may have moved while it played.
  const Transform& from = form(leftForm).transform();
  arriving.transform().setPosition(from.position());
  arriving.transform().setRotation(from.rotation());

  if (arrival == Arrival::Bird) {
    // A little higher and further back than the robot's view: the bird moves fast and low.
    followCamera().height = kBirdCameraHeight;
    followCamera().distance = kBirdCameraDistance;
    // Enabled last, so its enabling step takes the bird's new yaw as the reference.
    flightControl().setEnabled(true);
  } else if (playedModel == kBirdToRobot) {
    flightControl().setEnabled(false);
  }

  // Comes last, when PlayerActive and the arriving form's pose are both final.
  RotationSet();
}

// The first two leave the robot and the last two return to it, so the robot is on one side of
// every change and tank to bird takes two changes.
void ControlSwitchScript::TankMaking() { completeChange(kRobotToTank, kTankForm, kRobot, Arrival::Tank); }
void ControlSwitchScript::BirdMaking() { completeChange(kRobotToBird, kBirdForm, kRobot, Arrival::Bird); }
void ControlSwitchScript::TankThirdPersonMaking() { completeChange(kTankToRobot, kRobot, kTankForm, Arrival::Robot); }
void ControlSwitchScript::BirdThirdPersonMaking() { completeChange(kBirdToRobot, kRobot, kBirdForm, Arrival::Robot); }

// Dereferences PlayerActive without a test, so a form must be active when this is called.
void ControlSwitchScript::RotationSet() { mapController->setPlayer(&PlayerActive->transform()); }

// A rotation of four zero components is no rotation at all; the identity is the sound reading of
// "reset every form's turn".
void ControlSwitchScript::Rotation() {
  // Resets the rotation relative to the parent, hidden forms included; positions stay, and removed
  // entries are skipped.
  for (const auto& h : AllVehicleSet)
    if (GameObject* o = h.get()) o->transform().setLocalRotation(math::kIdentity);
}

}  // namespace tri
