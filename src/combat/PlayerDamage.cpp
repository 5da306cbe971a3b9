#include "combat/PlayerDamage.h"

namespace tri {

PlayerDamage::PlayerDamage() { instance = this; }

// A process-wide pointer must not outlive its component across scene loads.
PlayerDamage::~PlayerDamage() {
  if (instance == this) instance = nullptr;
}

void PlayerDamage::describe(Describe<PlayerDamage>& d) { d.field("damage", &PlayerDamage::damage); }

}  // namespace tri
