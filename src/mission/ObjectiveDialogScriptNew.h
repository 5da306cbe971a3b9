#pragma once
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"

namespace tri {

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

 private:
  void PlayClickSound();
};

}  // namespace tri
