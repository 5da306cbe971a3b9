#pragma once
#include <vector>

#include "platform/core/Component.h"

namespace tri {

class gunHandlerScript;

// Keeps its object turned toward a player gun within 100 units (a turret-like sign that follows
// the player). Every physics step each gun in range turns it in list order, so the last one in
// range wins; with none in range it keeps whatever rotation it had.
class LookAtScript : public Behaviour {
 public:
  static constexpr float kRange = 100;

  void FixedUpdate() override;

 private:
  std::vector<gunHandlerScript*> guns_;  // this step's gun list, kept to reuse its storage
};

}  // namespace tri
