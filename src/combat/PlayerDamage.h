#pragma once
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace tri {

// Holds the damage value of the player's attacks for whoever wants it; nothing reads it yet.
class PlayerDamage : public Behaviour {
 public:
  static inline PlayerDamage* instance = nullptr;  // the last one created; cleared when it goes
  float damage = 0;

  PlayerDamage();
  ~PlayerDamage() override;
  static void describe(Describe<PlayerDamage>& d);
};

}  // namespace tri
