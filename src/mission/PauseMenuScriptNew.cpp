/*
 * Handles the three ways out of the pause dialog. Resume starts the closing animation and lets a
 * delayed call bring back the game buttons, while restart and home raise the loading overlay and
 * change scene. All three set the time scale back to 1.
 */
#include "mission/PauseMenuScriptNew.h"

#include "mission/GameplayScriptNew.h"
#include "mission/MissionCommon.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/present/Animator.h"
#include "platform/scene/SceneManager.h"

namespace tri {

void PauseMenuScriptNew::describe(Describe<PauseMenuScriptNew>& d) {
  d.field("PauseDialog", &PauseMenuScriptNew::PauseDialog)
      .call("ResumeButtonClicked", &PauseMenuScriptNew::ResumeButtonClicked)
      .call("RestartButtonClicked", &PauseMenuScriptNew::RestartButtonClicked)
      .call("HomeButtonClicked", &PauseMenuScriptNew::HomeButtonClicked)
      .call("HidePauseDialog", &PauseMenuScriptNew::HidePauseDialog)
      .call("PlayClickSound", &PauseMenuScriptNew::PlayClickSound);
}

void PauseMenuScriptNew::ResumeButtonClicked() {
  // Time runs from the click on, so the game already moves during the second in which the dialog
  // closes.
  Time::setTimeScale(1);
  PlayClickSound();
  PauseDialog->transform().getChild(0).gameObject().getComponent<Animator>()->setBool("Close", true);
  invoke("HidePauseDialog", 1.0f);
}

void PauseMenuScriptNew::HidePauseDialog() {
  // The game buttons come back here rather than on the click, so they stay away while the dialog
  // is closing.
  scene().findFirst<GameplayScriptNew>()->ShowGameButtons();
  PauseDialog->setActive(false);
  Time::setTimeScale(1);
}

void PauseMenuScriptNew::RestartButtonClicked() {
  PlayClickSound();
  // Normal speed is restored before the scene is left, so the reloaded mission is not handed a
  // frozen clock.
  Time::setTimeScale(1);
  mission::showLoadingOverlay(*this);
  SceneManager::reloadCurrent();
}

void PauseMenuScriptNew::HomeButtonClicked() {
  Time::setTimeScale(1);
  PlayClickSound();
  // The overlay is looked up in the present scene, so it has to be raised before the load is
  // requested.
  mission::showLoadingOverlay(*this);
  SceneManager::loadScene("MBL");
}

void PauseMenuScriptNew::PlayClickSound() { mission::playClickSound(*this, 1); }

}  // namespace tri
