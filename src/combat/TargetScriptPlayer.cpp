#include "combat/TargetScriptPlayer.h"

#include "combat/PlayerDeath.h"
#include "mission/GameplayScriptNew.h"
#include "platform/core/Scene.h"
#include "platform/present/ui/UISlider.h"
#include "platform/readymade/HealthController.h"

namespace tri {

void TargetScriptPlayer::describe(Describe<TargetScriptPlayer>& d) {
  d.field("damage", &TargetScriptPlayer::damage)
      .field("health", &TargetScriptPlayer::health)
      .field("healthBar", &TargetScriptPlayer::healthBar)
      .field("MyGameplay", &TargetScriptPlayer::MyGameplay)
      .validate(&TargetScriptPlayer::checkScene)
      .call("Damage", &TargetScriptPlayer::Damage);
}

bool TargetScriptPlayer::checkScene(std::string& error) {
  if (!healthBar) {
    error = "field 'healthBar': is not set";
    return false;
  }
  return checkDeathChildren(gameObject(), nullptr, error);
}

void TargetScriptPlayer::Start() {
  fullHealth = health;
  HealthController = scene().findFirst<tri::HealthController>();
  // The player's health controller sits on the robot, which is hidden while the tank or the bird
  // is in play, and those forms start only once they are shown: look through hidden objects too.
  for (GameObject* root : scene().rootObjects()) {
    if (HealthController) break;
    HealthController = root->getComponentInChildren<tri::HealthController>(true);
  }
  MyGameplay = scene().findFirst<GameplayScriptNew>();
}

void TargetScriptPlayer::Damage() {
  HealthController->currentHealth = HealthController->currentHealth - damage;
  health = health - damage;
  healthBar->setValue(health);
  if (health > 0) return;
  playerDeathSequence(gameObject(), *MyGameplay);
}

}  // namespace tri

namespace tri {

void TargetScriptPlayer::restoreHealth() {
  // A form that has never been in play still has the scene's value.
  if (fullHealth < 0) return;
  health = fullHealth;
  healthBar->setValue(health);
}

}  // namespace tri
