#pragma once
#include "platform/core/Component.h"

namespace tri {

// Plays the particle effect on its own object when a body tagged "bicycle" enters its trigger.
class particlesScript : public Behaviour {
 public:
  void OnTriggerEnter(Collider& other) override;
};

}  // namespace tri
