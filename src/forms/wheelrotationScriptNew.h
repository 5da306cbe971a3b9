#pragma once
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace tri {

// Spins its object about its own z axis at a constant rate.
class wheelrotationScriptNew : public Behaviour {
 public:
  float speed = 500;  // degrees per second of game time

  static void describe(Describe<wheelrotationScriptNew>& d);
  void Update() override;
};

}  // namespace tri
