#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"

namespace tri {

class TouchOrbitCamera;

// Waits for an object tagged "Spawn": shows the chosen robot's spawn object, points the showcase
// camera at it and, 7 seconds later, switches off the group the trigger belongs to.
class SpawnPlayerScript : public Behaviour {
 public:
  Handle<TouchOrbitCamera> cmra;
  std::vector<Handle<GameObject>> vehiclesSpawn;  // the spawn object of robot n at n - 1

  static void describe(Describe<SpawnPlayerScript>& d);

  void OnTriggerEnter(Collider& other) override;

 private:
  void PlaneOff();
  bool checkScene(std::string& error);
};

}  // namespace tri
