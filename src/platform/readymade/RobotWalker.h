#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"

namespace tri {

class Joystick;
class Animator;
class Rigidbody;

// Walks the robot from the on-screen stick, relative to the camera: pushing up walks away from the
// camera, right walks to the camera's right, always on the ground plane. The robot turns toward its
// way at `turnSpeed`; beyond `runThreshold` of deflection it runs. Its animator's bools "Walk" and
// "Run" follow (at most one of them true). With a dynamic rigid body on the object it sets the body's
// horizontal velocity and leaves the vertical one to gravity; otherwise it moves the transform.
class RobotWalker : public Behaviour {
 public:
  Handle<Joystick> joystick;          // null: the first joystick in the scene
  Handle<Transform> cameraTransform;  // movement is relative to it; null: the main camera, else world axes
  Handle<Animator> animator;          // null: the first animator on this object or below it
  float walkSpeed = 3;                // metres per second
  float runSpeed = 6;                 // metres per second
  float runThreshold = 0.7f;          // stick deflection (0..1) from which it runs
  float deadZone = 0.1f;              // stick deflection below which it stands
  float turnSpeed = 540;              // degrees per second
  std::string walkParameter = "Walk";
  std::string runParameter = "Run";

  static void describe(Describe<RobotWalker>& d);

  bool isWalking() const { return walking_; }
  bool isRunning() const { return running_; }
  // Direction of travel on the ground (unit) or zero while standing.
  Vector3 moveDirection() const { return direction_; }

  void OnEnable() override;
  void Update() override;
  void OnDisable() override;

 private:
  void setAnimation(bool walking, bool running);
  Vector3 direction_{0, 0, 0};
  bool walking_ = false;
  bool running_ = false;
};

}  // namespace tri
