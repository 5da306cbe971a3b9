#pragma once
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"

namespace tri {

// The pause dialog's buttons: resume (close animation, then the game buttons return), restart and home.
class PauseMenuScriptNew : public Behaviour {
 public:
  Handle<GameObject> PauseDialog;  // its first child carries the Animator with the bool "Close"

  static void describe(Describe<PauseMenuScriptNew>& d);

  void ResumeButtonClicked();
  void RestartButtonClicked();
  void HomeButtonClicked();
  void HidePauseDialog();

 private:
  void PlayClickSound();
};

}  // namespace tri
