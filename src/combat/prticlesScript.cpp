#include "combat/prticlesScript.h"

#include "platform/physics/Collider.h"

namespace tri {

void prticlesScript::describe(Describe<prticlesScript>& d) {
  d.field("firew", &prticlesScript::firew).field("cmra", &prticlesScript::cmra).field("main", &prticlesScript::main);
}

void prticlesScript::OnTriggerEnter(Collider& other) {
  if (!other.gameObject().compareTag("bicycle")) return;
  cmra->setActive(true);
  main->setActive(false);
  for (auto& f : firew) f->setActive(true);
}

}  // namespace tri
