#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"

namespace tri {

class GameplayScriptNew;
class ControlSwitchScript;

// Zone trigger on the bird's form object: lands, crashes, sinks or finishes the flight by the
// tag of the zone it enters or leaves.
class vehicleControllerScript : public Behaviour {
 public:
  // The bird is inside a ground zone. Process-wide; survives scene loads.
  static inline bool OnGround = true;

  Handle<GameplayScriptNew> myGameply;

 private:
  Handle<ControlSwitchScript> myControl;

 public:
  static void describe(Describe<vehicleControllerScript>& d);

  void OnEnable() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

 private:
  void crash();
  void sink();
  void finish();
  GameObject& child(int index);
  bool checkScene(std::string& error);
};

}  // namespace tri
