#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"

namespace tri {

class Joystick;
class Rigidbody;

// Drives a vehicle (the tank) from the on-screen stick with forces on the rigid body of its object:
// the vertical deflection pushes along the vehicle's forward axis up to `maxSpeed`, the horizontal
// one turns it about the vertical axis (reversed while backing up, as a car steers). With the stick
// released the brakes bring it to a stop. Works in FixedUpdate; without a dynamic rigid body it does
// nothing.
class VehicleController : public Behaviour {
 public:
  Handle<Joystick> joystick;     // null: the first joystick in the scene
  float motorAcceleration = 12;  // m/s² of push at full deflection
  float brakeAcceleration = 8;   // m/s² of braking with the stick released
  float maxSpeed = 14;           // m/s along the forward axis (reverse: half of it)
  float turnSpeed = 70;          // degrees per second at full horizontal deflection
  float deadZone = 0.1f;         // deflection below which an axis counts as released

  static void describe(Describe<VehicleController>& d);

  // Speed along the vehicle's forward axis in m/s (negative while reversing); 0 without a body.
  float forwardSpeed() const;

  void FixedUpdate() override;
};

}  // namespace tri
