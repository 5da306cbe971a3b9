#include "mission/vehicleControllerScript.h"

namespace tri {

void vehicleControllerScript::describe(Describe<vehicleControllerScript>&) {}

}  // namespace tri
