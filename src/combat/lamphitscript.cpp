/*
 * On contact with an object tagged "Player", hands this object's own Rigidbody, which it must
 * have, over to the physics simulation.
 */
#include "combat/lamphitscript.h"

#include "platform/core/GameObject.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace tri {

void lamphitscript::OnCollisionEnter(const Collision& collision) {
  if (!collision.gameObject().compareTag("Player")) return;
  gameObject().getComponent<Rigidbody>()->setKinematic(false);
}

}  // namespace tri
