#include "platform/EngineModules.h"
#include "platform/core/Reflection.h"
#include "platform/core/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace tri {
void registerPhysicsTypes() {
  TypeRegistry::add<Rigidbody, Behaviour>("Rigidbody");
  TypeRegistry::add<Collider, Behaviour>("Collider");
  TypeRegistry::add<BoxCollider, Collider>("BoxCollider");
  TypeRegistry::add<SphereCollider, Collider>("SphereCollider");
  TypeRegistry::add<CapsuleCollider, Collider>("CapsuleCollider");
  // Every live scene gets its world up front, so no system is ever added while the scene is
  // running the systems' steps.
  static const bool registered = [] {
    Scene::registerEagerSystem<PhysicsWorld>();
    return true;
  }();
  (void)registered;
}
}  // namespace tri
