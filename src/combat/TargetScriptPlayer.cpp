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
  HealthController = scene().findFirst<tri::HealthController>();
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
