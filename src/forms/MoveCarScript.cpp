#include "forms/MoveCarScript.h"

namespace tri {

void MoveCarScript::describe(Describe<MoveCarScript>& d) {
  d.call("SpeedUpCar", &MoveCarScript::SpeedUpCar).call("SpeedDownCar", &MoveCarScript::SpeedDownCar);
}

void MoveCarScript::SpeedUpCar() {}
void MoveCarScript::SpeedDownCar() {}

}  // namespace tri
