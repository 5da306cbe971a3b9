#include "mission/GameCompletFailScript.h"

#include "menu/MainMenuScriptNew.h"
#include "mission/GameplayScriptNew.h"
#include "mission/MissionCommon.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/present/Animator.h"
#include "platform/present/Camera.h"
#include "platform/readymade/OrbitCamera.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/Prefs.h"

namespace tri {

void GameCompletFailScript::describe(Describe<GameCompletFailScript>& d) {
  d.field("reviveButton", &GameCompletFailScript::reviveButton)
      .field("chkPoint", &GameCompletFailScript::chkPoint)
      .call("NextButtonClicked", &GameCompletFailScript::NextButtonClicked)
      .call("RestartButtonClicked", &GameCompletFailScript::RestartButtonClicked)
      .call("HomeButtonClicked", &GameCompletFailScript::HomeButtonClicked)
      .call("NoThanksClcick", &GameCompletFailScript::NoThanksClcick)
      .call("ReSpawnVehicls", &GameCompletFailScript::ReSpawnVehicls)
      .call("setActiveCar", &GameCompletFailScript::setActiveCar)
      .call("PlayClickSound", &GameCompletFailScript::PlayClickSound);
}

void GameCompletFailScript::Start() { gameHandler = scene().findFirst<GameplayScriptNew>(); }

void GameCompletFailScript::OnTriggerEnter(Collider& other) {
  if (other.gameObject().name() != "RoboPlayer" || !gameObject().compareTag("Water")) return;
  gameHandler->GameFailforAdsCalling();
  Camera& mainCamera = *Camera::main();
  mainCamera.gameObject().getComponentInParent<OrbitCamera>()->setEnabled(false);
  mainCamera.gameObject().getComponent<Animator>()->setBool("On", true);
  gameHandler->HideGameButtons();
}

void GameCompletFailScript::HomeButtonClicked() {
  PlayClickSound();
  Time::setTimeScale(1);
  mission::showLoadingOverlay(*this);
  SceneManager::loadScene("MBL");
}

void GameCompletFailScript::NextButtonClicked() {
  PlayClickSound();
  Time::setTimeScale(1);
  mission::showLoadingOverlay(*this);
  MainMenuScriptNew::NextClick = true;
  HomeButtonClicked();
}

void GameCompletFailScript::RestartButtonClicked() {
  Time::setTimeScale(1);
  PlayClickSound();
  mission::showLoadingOverlay(*this);
  SceneManager::reloadCurrent();
}

void GameCompletFailScript::NoThanksClcick() {
  reviveButton->setActive(false);
  gameHandler->GameFailforAdsCalling();
}

void GameCompletFailScript::ReSpawnVehicls() {
  GameObject& player = gameHandler->playerObjectFor(Prefs::getInt("SelectedBus", 1));
  player.getComponent<Rigidbody>()->setKinematic(true);
  reviveButton->setActive(false);
  gameHandler->ShowGameButtons();
  Transform& t = player.transform();
  if (math::isUnitQuaternion(chkPointR)) {
    t.setPosition(chkPointP);
    t.setRotation(chkPointR);
  } else {
    // No checkpoint has been recorded (no mission set-up has run in this process): revive the
    // player where it stands rather than at the origin with a broken rotation.
    Debug::logWarning("mission: " + displayName() + ": no checkpoint recorded; the player is revived where it stands");
  }
  t.setPosition(t.position() + Vector3(0, 1, 0));
  invoke("setActiveCar", 1.0f);
}

void GameCompletFailScript::setActiveCar() {
  GameObject& player = gameHandler->playerObjectFor(Prefs::getInt("SelectedBus", 1));
  player.getComponent<Rigidbody>()->setKinematic(false);
}

void GameCompletFailScript::PlayClickSound() { mission::playClickSound(*this, 1); }

}  // namespace tri
