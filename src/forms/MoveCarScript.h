#pragma once
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace tri {

// Flight control of the bird: eases pitch, yaw and roll toward the joystick's commands and moves
// the bird along its own forward axis in a slow or a fast speed band.
class MoveCarScript : public Behaviour {
 public:
  // The flight control's reference yaw in degrees. Process-wide; survives scene loads.
  static inline float yInitialVal = 0;

  static void describe(Describe<MoveCarScript>& d);
  void SpeedUpCar();
  void SpeedDownCar();
};

}  // namespace tri
