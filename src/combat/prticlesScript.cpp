#include "combat/prticlesScript.h"

#include "platform/core/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/present/Camera.h"

namespace tri {

void prticlesScript::describe(Describe<prticlesScript>& d) {
  d.field("firew", &prticlesScript::firew).field("cmra", &prticlesScript::cmra).field("main", &prticlesScript::main);
}

void prticlesScript::OnTriggerEnter(Collider& other) {
  if (!other.gameObject().compareTag("bicycle")) return;
  // A gate kept as a template cannot name the scene's camera; unset, it switches off the scene's main
  // camera, taken before `cmra` (which may itself be tagged as the main camera) comes on.
  GameObject* mainObject = main.get();
  if (!mainObject)
    if (auto cam = Camera::main(scene())) mainObject = &cam->gameObject();
  cmra->setActive(true);
  if (mainObject) mainObject->setActive(false);
  for (auto& f : firew) f->setActive(true);
}

}  // namespace tri
