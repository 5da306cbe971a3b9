#pragma once
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace tri {

// Spins its object backward about its own x axis at a constant rate (a road wheel). Traffic stops
// and restarts it through its enabled flag.
class RotateWheel : public Behaviour {
 public:
  int Speed = 1000;  // degrees per second of game time

  static void describe(Describe<RotateWheel>& d);
  void Update() override;
};

}  // namespace tri
