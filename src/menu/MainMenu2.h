#pragma once
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"

namespace tri {

// The menu's showcase camera: drifts slowly round the robot on display; a one-finger horizontal drag
// turns it faster the way the finger goes and zooms in a little, and letting go eases both back.
// The rate is an angle per frame, so the circling speed follows the frame rate.
class MainMenu2 : public Behaviour {
 public:
  float cameraRotateSpeed = 5;
  Handle<Transform> vehicleRoot;  // centre of the circling

 private:
  float x = 0;  // degrees turned about the model this frame

 public:
  static void describe(Describe<MainMenu2>& d);

  void Update() override;

  // The current rate, degrees per frame.
  float rate() const { return x; }
};

}  // namespace tri
