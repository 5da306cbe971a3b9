/*
 * Filters trigger entries by tag and starts the ParticleSystem that must sit on the same object as
 * this script.
 */
#include "combat/particlesScript.h"

#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/present/ParticleSystem.h"

namespace tri {

void particlesScript::OnTriggerEnter(Collider& other) {
  if (!other.gameObject().compareTag("bicycle")) return;
  gameObject().getComponent<ParticleSystem>()->play();
}

}  // namespace tri
