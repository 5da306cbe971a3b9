#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"

namespace tri {

class Slider;
class GameplayScriptNew;

// An enemy's health. Bullets call Damage with the factor of the form that fired; at zero the enemy
// leaves debris behind and is removed. Every time the component is disabled (the removal, or a
// deactivation of its object or group) it counts one enemy destroyed for the mission.
class TargetScript : public Behaviour {
 public:
  float damage = 0;    // health lost per full-strength hit
  float health = 100;  // its value at the start is also the bar's maximum
  Handle<Slider> healthBar;
  TemplateRef pieces;  // debris, removed 5 seconds after the death
  Handle<GameplayScriptNew> MyGameplay;

  static void describe(Describe<TargetScript>& d);
  void Start() override;
  void Damage(float value);
  void OnDisable() override;

 private:
  bool checkScene(std::string& error);
};

}  // namespace tri
