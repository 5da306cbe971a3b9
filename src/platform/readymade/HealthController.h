#pragma once
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/readymade/Event.h"

namespace tri {

class GameObject;

// What hurt something: how much, where, from which way and from whom.
struct DamageRecord {
  float damage = 0;            // health points
  Vector3 point{0, 0, 0};      // world position of the hit
  Vector3 direction{0, 0, 0};  // travel direction of what hit
  Handle<GameObject> source;   // who dealt it; may be null
};

// The health of a character: a current value, a maximum (100), a dead flag, recovery after a quiet
// spell, an immortal switch and events. Damage sources call takeDamage(); all other changes go
// through setCurrentHealth(), which raises healthChanged and runs the death check. `currentHealth`
// itself is a plain value: writing it directly raises nothing and checks nothing (a later
// setCurrentHealth() does).
//
// Games extend it by subclassing: override takeDamage() to change what a hit costs, or died() to run
// a death sequence; the protected helpers below are the steps takeDamage() is made of.
class HealthController : public Behaviour {
 public:
  float maxHealth = 100;      // recovery and heal() stop here
  float currentHealth = 100;  // starting value from the scene; see the class comment
  bool immortal = false;      // hits raise events but cost nothing
  float recoveryDelay = 5;    // seconds of game time after a hit before recovery starts; >= 0
  float recoveryRate = 0;     // health per second of game time while recovering; 0: none
  float lowHealth = 25;       // lowHealthReached is raised when the value falls to or below this

  // Raised with the new value whenever setCurrentHealth() changes it.
  Event<float> healthChanged;
  // Raised with the record on every hit taken through takeDamage(), also by an immortal or dead one.
  Event<const DamageRecord&> damageReceived;
  // Raised with the owning object when the value reaches 0 or less (once until it rises above 0).
  Event<GameObject&> death;
  // Raised by the health checks when the value first falls to or below `lowHealth` while alive.
  Event<float> lowHealthReached;

  static void describe(Describe<HealthController>& d);

  bool isDead() const { return dead_; }
  // Seconds left before recovery starts (0 when it may run now).
  float recoveryCountdown() const { return recoveryLeft_; }

  // Takes a hit: nothing without a record. Otherwise restarts the recovery countdown (none while at
  // 0 or below), lowers the health by the record's damage unless at 0 or below or immortal, raises
  // damageReceived and runs the health checks.
  virtual void takeDamage(const DamageRecord* record);
  // The same with a record of `amount` and no source (scene wiring, scripts).
  void applyDamage(float amount);
  // Sets the value; raises healthChanged if it changed, then the death check: alive and at 0 or
  // below dies (death event, then died()); dead and above 0 is alive again.
  virtual void setCurrentHealth(float value);
  // Adds `amount` (>= 0) up to maxHealth through setCurrentHealth(), then runs the health checks.
  void heal(float amount);
  // Back to maxHealth, alive, recovery countdown cleared.
  void resetHealth();

  void Update() override;

 protected:
  // Runs once per death, after the death event; empty here.
  virtual void died() {}
  void setRecoveryCountdown(float seconds) { recoveryLeft_ = seconds > 0 ? seconds : 0; }
  void raiseDamageReceived(const DamageRecord& record) { damageReceived.raise(record); }
  // Raises lowHealthReached when the value has just fallen to or below `lowHealth`.
  void runHealthChecks();

 private:
  bool dead_ = false;
  bool lowRaised_ = false;
  float recoveryLeft_ = 0;
};

}  // namespace tri
