#include "platform/EngineModules.h"
#include "platform/core/Reflection.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavigationWorld.h"

namespace tri {
void registerNavTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  TypeRegistry::add<NavMeshAgent, Behaviour>("NavMeshAgent");
  // Every scene gets its navigation so the mesh is built as the scene loads, before the first frame.
  Scene::registerEagerSystem<NavigationWorld>();
}
}  // namespace tri
