#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"

namespace tri {

// Breaks an object apart on request: frees and shows its effect, throws its loose parts outward
// with an explosion impulse and hides the rest. One-way.
class ExplosionController : public Behaviour {
 public:
  std::vector<Handle<GameObject>> partsToDeactive;
  std::vector<Handle<GameObject>> partsToExplode;  // each carries a Rigidbody
  Handle<GameObject> particle;

  static void describe(Describe<ExplosionController>& d);

  void Explode();

 private:
  bool checkScene(std::string& error);
};

}  // namespace tri
