#include "mission/GameCompletFailScript.h"

#include "combat/PlayerDeath.h"
#include "combat/TargetScriptPlayer.h"
#include "forms/ControlSwitchScript.h"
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
#include "platform/readymade/HealthController.h"
#include "platform/readymade/OrbitCamera.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/Prefs.h"

namespace tri {

void GameCompletFailScript::describe(Describe<GameCompletFailScript>& d) {
  d.field("reviveButton", &GameCompletFailScript::reviveButton)
      .field("chkPoint", &GameCompletFailScript::chkPoint)
      .validate(&GameCompletFailScript::checkScene)
      .call("NextButtonClicked", &GameCompletFailScript::NextButtonClicked)
      .call("RestartButtonClicked", &GameCompletFailScript::RestartButtonClicked)
      .call("HomeButtonClicked", &GameCompletFailScript::HomeButtonClicked)
      .call("NoThanksClcick", &GameCompletFailScript::NoThanksClcick)
      .call("ReSpawnVehicls", &GameCompletFailScript::ReSpawnVehicls)
      .call("setActiveCar", &GameCompletFailScript::setActiveCar)
      .call("PlayClickSound", &GameCompletFailScript::PlayClickSound);
}

// The respawn switches the player to kinematic before it reaches the revive panel; a reference
// missing after that point would leave the robot frozen for good, so the scene is refused instead.
bool GameCompletFailScript::checkScene(std::string& error) {
  // A template (a water volume on a tile) cannot refer to the scene's revive panel or controller;
  // a respawn on one of its copies stops before it freezes anything (ReSpawnVehicls).
  if (scene().inert()) return true;
  if (!reviveButton) {
    error = "field 'reviveButton': is not set; the respawn and the no-thanks button hide the revive panel through it";
    return false;
  }
  // Nothing is active before the scene wakes, so the controller is looked for through the whole tree.
  Ptr<GameplayScriptNew> controller;
  for (GameObject* root : scene().rootObjects())
    if ((controller = root->getComponentInChildren<GameplayScriptNew>(true))) break;
  if (!controller) {
    error = "the scene has no GameplayScriptNew; the outcome buttons, the respawn and the water report to it";
    return false;
  }
  if (controller->vehicles.empty()) {
    error = "field 'vehicles' of '" + controller->gameObject().path() +
            "#GameplayScriptNew': is empty; the respawn needs robot 1's player object at index 0";
    return false;
  }
  for (std::size_t i = 0; i < controller->vehicles.size(); ++i) {
    const GameObject* player = controller->vehicles[i].get();
    if (player && player->getComponent<Rigidbody>()) continue;
    error = "field 'vehicles' of '" + controller->gameObject().path() + "#GameplayScriptNew': entry " +
            std::to_string(i) + (player ? " '" + player->path() + "' has no Rigidbody" : " is not set") +
            "; the respawn holds the player still through its body";
    return false;
  }
  return true;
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
  // Everything the respawn reaches is looked up before the body is frozen: a failure half-way would
  // leave it kinematic with no "setActiveCar" to release it.
  Rigidbody& body = *player.getComponent<Rigidbody>();
  GameObject& panel = *reviveButton;
  revivePlayer();
  body.setKinematic(true);
  panel.setActive(false);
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

bool GameCompletFailScript::offerRevive() {
  if (!reviveButton) return false;
  if (reviveButton->activeSelf()) return true;
  if (reviveOffered) return false;
  reviveOffered = true;
  reviveButton->setActive(true);
  return true;
}

void GameCompletFailScript::withdrawRevive() {
  if (reviveButton && reviveButton->activeSelf()) reviveButton->setActive(false);
}

void GameCompletFailScript::revivePlayer() {
  auto switcher = scene().findFirst<ControlSwitchScript>();
  if (switcher) {
    for (const auto& h : switcher->AllVehicleSet) {
      GameObject* form = h.get();
      if (!form) continue;
      undoPlayerDeath(*form);
      if (auto health = form->getComponent<TargetScriptPlayer>()) health->restoreHealth();
    }
    switcher->backToRobot();
  }
  if (auto controller = scene().findFirst<HealthController>()) controller->resetHealth();
  if (Camera* main = Camera::main())
    if (auto animator = main->gameObject().getComponent<Animator>()) animator->setBool("On", false);
  // The death marked the mission as ended so that the enemies held fire; it runs again now.
  GameplayScriptNew::isGameComplete = false;
}

void GameCompletFailScript::setActiveCar() {
  GameObject& player = gameHandler->playerObjectFor(Prefs::getInt("SelectedBus", 1));
  player.getComponent<Rigidbody>()->setKinematic(false);
}

void GameCompletFailScript::PlayClickSound() { mission::playClickSound(*this, 1); }

}  // namespace tri
