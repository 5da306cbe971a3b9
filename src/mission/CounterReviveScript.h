#pragma once
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace tri {

// The revive panel's countdown label: counts 10 seconds of game time down and fails the mission
// when they run out.
class CounterReviveScript : public Behaviour {
 private:
  float time = 0;          // seconds left
  std::int32_t timee = 0;  // whole seconds left, as shown

 public:
  static void describe(Describe<CounterReviveScript>& d);

  void OnEnable() override;
  void Update() override;
};

}  // namespace tri
