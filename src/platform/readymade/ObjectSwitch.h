#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"

namespace tri {

// Shows or hides other objects when told by name: for animation events and buttons that must
// bring up a panel elsewhere in the scene (a death camera's clip ending in the revive offer).
class ObjectSwitch : public Behaviour {
 public:
  std::vector<Handle<GameObject>> targets;  // every entry must be set (the scene is refused otherwise)

  static void describe(Describe<ObjectSwitch>& d);
  void Activate();
  void Deactivate();

 private:
  bool checkTargets(std::string& error);
};

}  // namespace tri
