#include "combat/TargetScript.h"

#include "mission/GameplayScriptNew.h"
#include "platform/core/Scene.h"
#include "platform/present/ui/UISlider.h"
#include "platform/readymade/Minimap.h"

namespace tri {

void TargetScript::describe(Describe<TargetScript>& d) {
  d.field("damage", &TargetScript::damage)
      .field("health", &TargetScript::health)
      .field("healthBar", &TargetScript::healthBar)
      .field("pieces", &TargetScript::pieces)
      .field("MyGameplay", &TargetScript::MyGameplay)
      .validate(&TargetScript::checkScene)
      .call("Damage", &TargetScript::Damage);
}

// Player guns aim at an enemy's first child; a childless enemy would stop every gun's aim step.
bool TargetScript::checkScene(std::string& error) {
  if (transform().childCount() == 0) {
    error = "the enemy needs a first child (the aim point player guns turn to)";
    return false;
  }
  if (!healthBar) {
    error = "field 'healthBar': is not set";
    return false;
  }
  if (!pieces) {
    error = "field 'pieces': is not set";
    return false;
  }
  return true;
}

void TargetScript::Start() {
  MyGameplay = scene().findFirst<GameplayScriptNew>();
  healthBar->setMaxValue(health);
  healthBar->setValue(health);
}

void TargetScript::Damage(float value) {
  health = health - damage * value;
  healthBar->setValue(health);
  if (health > 0) return;
  if (auto marker = getComponent<MinimapMarker>()) marker->setActive(false);
  Scene& s = scene();
  GameObject& debris = s.instantiate(pieces, transform().position(), transform().rotation());
  s.destroy(debris, 5.0f);
  s.destroy(gameObject());
}

void TargetScript::OnDisable() {
  // An unload disables everything; that is no enemy destroyed, and counting it would log a
  // mission complete while the scene goes away.
  if (scene().tearingDown()) return;
  GameplayScriptNew::chkpoint = GameplayScriptNew::chkpoint + 1;
  MyGameplay->countchkpoint();
}

}  // namespace tri
