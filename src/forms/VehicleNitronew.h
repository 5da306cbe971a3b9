#pragma once
#include "platform/core/Component.h"

namespace tri {

// Nitro boost of a vehicle inside a nitro volume.
class VehicleNitronew : public Behaviour {
 public:
  // The nitro boost is on. Process-wide; survives scene loads.
  static inline bool NitroClicked = false;
};

}  // namespace tri
