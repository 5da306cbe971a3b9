/*
 * Shows the objective dialog and closes it in two steps: the OK button starts the closing
 * animation, and a delayed call then hides the dialog and hands over to the gameplay controller's
 * buttons. Other code can ask through a static query whether the dialog is still up.
 */
#include "mission/ObjectiveDialogScriptNew.h"

#include "mission/GameplayScriptNew.h"
#include "mission/MissionCommon.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/present/Animator.h"

namespace tri {

void ObjectiveDialogScriptNew::describe(Describe<ObjectiveDialogScriptNew>& d) {
  d.field("ObjectiveDialog", &ObjectiveDialogScriptNew::ObjectiveDialog)
      .call("ShowObjectiveDialog", &ObjectiveDialogScriptNew::ShowObjectiveDialog)
      .call("OkButtonClicked", &ObjectiveDialogScriptNew::OkButtonClicked)
      .call("HideObjectiveDialog", &ObjectiveDialogScriptNew::HideObjectiveDialog)
      .call("PlayClickSound", &ObjectiveDialogScriptNew::PlayClickSound);
}

// Puts time back to normal speed whenever this component is enabled, whatever scale was set
// before.
void ObjectiveDialogScriptNew::OnEnable() { Time::setTimeScale(1); }

void ObjectiveDialogScriptNew::ShowObjectiveDialog() {
  Debug::log("Show");
  ObjectiveDialog->setActive(true);
}

void ObjectiveDialogScriptNew::OkButtonClicked() {
  PlayClickSound();
  ObjectiveDialog->getComponent<Animator>()->setBool("Close", true);
  // The one-second delay leaves the animation time to play. The method is named by the same string
  // that describe registers, so a rename must change both.
  invoke("HideObjectiveDialog", 1.0f);
}

void ObjectiveDialogScriptNew::HideObjectiveDialog() {
  // The dialog goes inactive first, so showing() is already false when the game buttons return.
  ObjectiveDialog->setActive(false);
  scene().findFirst<GameplayScriptNew>()->ShowGameButtons();
}

bool ObjectiveDialogScriptNew::showing(Scene& scene) {
  // Only components on active objects are found, and the scene's sits on the dialog itself.
  auto dialog = scene.findFirst<ObjectiveDialogScriptNew>();
  return dialog && dialog->ObjectiveDialog && dialog->ObjectiveDialog->activeInHierarchy();
}

void ObjectiveDialogScriptNew::PlayClickSound() { mission::playClickSound(*this, 1); }

}  // namespace tri
