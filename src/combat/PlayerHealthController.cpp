/*
 * Charges each reported hit to the controller and to the form in play, and passes the controller's
 * death on to the shared death sequence.
 */
#include "combat/PlayerHealthController.h"

#include "combat/PlayerDeath.h"
#include "combat/TargetScriptPlayer.h"
#include "forms/ControlSwitchScript.h"
#include "mission/GameplayScriptNew.h"
#include "platform/core/Scene.h"

namespace tri {

void PlayerHealthController::describe(Describe<PlayerHealthController>& d) {
  d.validate(&PlayerHealthController::checkScene);
}

bool PlayerHealthController::checkScene(std::string& error) { return checkDeathChildren(gameObject(), nullptr, error); }

void PlayerHealthController::Start() {
  gameplay_ = scene().findFirst<GameplayScriptNew>();
  switcher_ = scene().findFirst<ControlSwitchScript>();
}

void PlayerHealthController::takeDamage(const DamageRecord* record) {
  if (!record) return;
  // Judged on the health before this hit, so the blow that takes the last of it still sets
  // recoveryDelay.
  setRecoveryCountdown(currentHealth > 0 ? recoveryDelay : 0);
  if (currentHealth > 0 && !immortal) {
    setCurrentHealth(currentHealth - kHitCost);
    // The form's own health follows without its bar or its death check.
    if (switcher_ && switcher_->PlayerActive)
      if (auto form = switcher_->PlayerActive->getComponent<TargetScriptPlayer>()) form->health -= kHitCost;
  }
  // A hit that costs nothing, on an immortal or already emptied controller, still raises the event
  // and runs the checks.
  raiseDamageReceived(*record);
  runHealthChecks();
}

void PlayerHealthController::died() { playerDeathSequence(gameObject(), *gameplay_); }

}  // namespace tri
