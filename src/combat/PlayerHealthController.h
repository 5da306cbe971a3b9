#pragma once
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/readymade/HealthController.h"

namespace tri {

class GameplayScriptNew;
class ControlSwitchScript;

// The player's health controller: every hit from the ready-made damage sources costs a fixed 15,
// taken from the controller and from the active form's own health, and the controller's death runs
// the player's death sequence on its own object.
class PlayerHealthController : public HealthController {
 public:
  static constexpr float kHitCost = 15;

  static void describe(Describe<PlayerHealthController>& d);
  void Start() override;
  void takeDamage(const DamageRecord* record) override;

 protected:
  void died() override;

 private:
  bool checkScene(std::string& error);
  Handle<GameplayScriptNew> gameplay_;
  Handle<ControlSwitchScript> switcher_;
};

}  // namespace tri
