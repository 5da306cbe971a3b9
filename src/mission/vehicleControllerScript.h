#pragma once
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace tri {

// Zone trigger on the bird's form object: lands, crashes, sinks or finishes the flight by the
// tag of the zone it enters or leaves.
class vehicleControllerScript : public Behaviour {
 public:
  // The bird is inside a ground zone. Process-wide; survives scene loads.
  static inline bool OnGround = true;

  static void describe(Describe<vehicleControllerScript>& d);
};

}  // namespace tri
