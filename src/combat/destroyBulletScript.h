#pragma once
#include "platform/core/Component.h"

namespace tri {

// A lifetime for bullets and effects: removes its own object 5 seconds of game time after it starts.
class destroyBulletScript : public Behaviour {
 public:
  void Start() override;
};

}  // namespace tri
