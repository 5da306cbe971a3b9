#include "forms/MoveCarScript.h"
#include "mission/GameTypes.h"

namespace tri {
void registerFormTypes() {
  TypeRegistry::add<MoveCarScript, Behaviour>("MoveCarScript");
}
}  // namespace tri
