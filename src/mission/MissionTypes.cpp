#include "mission/GameTypes.h"
#include "mission/vehicleControllerScript.h"

namespace tri {
void registerMissionTypes() {
  TypeRegistry::add<vehicleControllerScript, Behaviour>("vehicleControllerScript");
}
}  // namespace tri
