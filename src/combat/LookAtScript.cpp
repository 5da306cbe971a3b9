/*
 * Turns its object toward nearby player guns, asking the scene for them afresh each physics step,
 * so no earlier step's pointer is used.
 */
#include "combat/LookAtScript.h"

#include "combat/gunHandlerScript.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"

namespace tri {

void LookAtScript::FixedUpdate() {
  scene().findAll(guns_);
  Transform& self = transform();
  for (gunHandlerScript* gun : guns_) {
    const Vector3 target = gun->transform().position();
    if (glm::distance(self.position(), target) < kRange) self.lookAt(target);
  }
}

}  // namespace tri
