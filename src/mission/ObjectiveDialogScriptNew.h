#pragma once
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"

namespace tri {

class Scene;

// The mission's objective dialog: confirming it closes it and brings up the game buttons, which
// the gameplay set-up hid.
class ObjectiveDialogScriptNew : public Behaviour {
 public:
  Handle<GameObject> ObjectiveDialog;  // carries its own Animator with the bool "Close"

  static void describe(Describe<ObjectiveDialogScriptNew>& d);

  void OnEnable() override;

  void ShowObjectiveDialog();
  void OkButtonClicked();
  void HideObjectiveDialog();

  // The scene's objective dialog is up (until HideObjectiveDialog, its closing second included):
  // the player cannot act yet, so nothing may shoot at it.
  static bool showing(Scene& scene);

 private:
  void PlayClickSound();
};

}  // namespace tri
