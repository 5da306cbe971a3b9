/*
 * Tracks health and raises events as it changes. Damage, healing and recovery pass through
 * setCurrentHealth, which handles death and revival, and then runHealthChecks, which handles the
 * low-health warning. That order matters, because the warning is held back once dead_ is set.
 */
#include "platform/readymade/HealthController.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace tri {

void HealthController::describe(Describe<HealthController>& d) {
  d.field("maxHealth", &HealthController::maxHealth)
      .field("currentHealth", &HealthController::currentHealth)
      .field("immortal", &HealthController::immortal)
      .field("recoveryDelay", &HealthController::recoveryDelay)
      .field("recoveryRate", &HealthController::recoveryRate)
      .field("lowHealth", &HealthController::lowHealth)
      .call("applyDamage", &HealthController::applyDamage)
      .call("heal", &HealthController::heal)
      .call("resetHealth", &HealthController::resetHealth);
}

void HealthController::takeDamage(const DamageRecord* record) {
  if (!record) return;
  setRecoveryCountdown(currentHealth > 0 ? recoveryDelay : 0);
  // An immortal or already dead object loses nothing here, yet the damage event below is still
  // raised.
  if (currentHealth > 0 && !immortal) setCurrentHealth(currentHealth - record->damage);
  raiseDamageReceived(*record);
  runHealthChecks();
}

void HealthController::applyDamage(float amount) {
  DamageRecord r;
  r.damage = amount;
  r.point = transform().position();
  takeDamage(&r);
}

void HealthController::setCurrentHealth(float value) {
  bool changed = value != currentHealth;
  currentHealth = value;
  if (changed) healthChanged.raise(value);
  if (!dead_ && value <= 0) {
    // Set before the event, so a listener that lowers health further does not raise death a second
    // time.
    dead_ = true;
    death.raise(gameObject());
    died();
  } else if (dead_ && value > 0) {
    dead_ = false;
  }
}

void HealthController::heal(float amount) {
  // Written this way to refuse NaN along with zero and negative amounts.
  if (!(amount > 0)) return;
  setCurrentHealth(std::min(maxHealth, currentHealth + amount));
  runHealthChecks();
}

void HealthController::resetHealth() {
  recoveryLeft_ = 0;
  lowRaised_ = false;
  setCurrentHealth(maxHealth);
}

// Warns once per drop: with lowHealth 20, falling to 15 raises the event, 10 does not, and
// climbing to 30 arms it again.
void HealthController::runHealthChecks() {
  if (currentHealth > lowHealth) {
    lowRaised_ = false;
  } else if (!lowRaised_ && !dead_) {
    lowRaised_ = true;
    lowHealthReached.raise(currentHealth);
  }
}

void HealthController::Update() {
  float dt = Time::deltaTime();
  if (dt <= 0 || dead_ || !(recoveryRate > 0)) return;
  if (recoveryLeft_ > 0) {
    recoveryLeft_ -= dt;
    if (recoveryLeft_ > 0) return;
    // The frame that ends the delay goes on to recover for its whole dt.
    recoveryLeft_ = 0;
  }
  if (currentHealth >= maxHealth) return;
  setCurrentHealth(std::min(maxHealth, currentHealth + recoveryRate * dt));
  runHealthChecks();
}

}  // namespace tri
