#pragma once
#include "platform/core/Component.h"

namespace tri {

// A lamp post (or the like) that stands still until the player runs into it, then falls under
// physics: the player's contact switches its kinematic body to dynamic for good.
class lamphitscript : public Behaviour {
 public:
  void OnCollisionEnter(const Collision& collision) override;
};

}  // namespace tri
