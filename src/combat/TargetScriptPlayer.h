#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"

namespace tri {

class Slider;
class GameplayScriptNew;
class HealthController;

// A player form's health against enemy bullets. Each hit also lowers the player's health
// controller, as a plain change of its value (no event, no death check there). There is no dead
// state: every hit at or below zero runs the player's death again.
class TargetScriptPlayer : public Behaviour {
 public:
  float damage = 0;  // health lost per enemy hit
  float health = 100;
  Handle<Slider> healthBar;  // its maximum is the scene's
  Handle<GameplayScriptNew> MyGameplay;

 private:
  Handle<tri::HealthController> HealthController;
  float fullHealth = -1;  // the scene's starting health, kept when the form first starts

 public:
  static void describe(Describe<TargetScriptPlayer>& d);
  void Start() override;
  void Damage();
  // Back to the health the form started the mission with, bar included (a revive).
  void restoreHealth();

 private:
  bool checkScene(std::string& error);
};

}  // namespace tri
