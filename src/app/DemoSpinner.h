#pragma once
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Reflection.h"

namespace tri {

// Turns its object about `axis` (its own axes) at `speed` degrees per second of game time.
class DemoSpinner : public Behaviour {
 public:
  float speed = 90;
  Vector3 axis{0, 1, 0};

  static void describe(Describe<DemoSpinner>& d);
  void Update() override;
};

}  // namespace tri
