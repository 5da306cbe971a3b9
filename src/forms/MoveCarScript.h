#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"

namespace tri {

class Camera;
class GameplayScriptNew;

// Flight control of the bird: eases pitch, yaw and roll toward the joystick's commands and moves
// the bird along its own forward axis in a slow or a fast speed band. Kinematic: no forces.
class MoveCarScript : public Behaviour {
 public:
  Handle<Camera> MainCamera;
  float speed = 0;  // units per second; the speed band overrides the scene value after the first frame
  float xAngle = 0, yAngle = 0, zAngle = 0;                    // degrees applied in the last frame
  float curXValue = 0, curYValue = 0, curZValue = 0;           // current pitch, yaw, roll in degrees
  float targetXValue = 0, targetYValue = 0, targetZValue = 0;  // their targets in degrees
  bool isSpeedButtonPressed = false;
  // The flight control's reference yaw in degrees. Process-wide; survives scene loads.
  static inline float yInitialVal = 0;

 private:
  float yAccelerationInitialVal = 0;  // tilt calibration; 0 until SetAccelerometer stores a reading
  // The local rotation the flight last left the object in, with `curYValue` as its yaw: what a held
  // turn is measured against.
  Quaternion posed{1, 0, 0, 0};

 public:
  Handle<GameObject> AccelerometerDialogue;
  Handle<GameplayScriptNew> gameplayscript;

  static void describe(Describe<MoveCarScript>& d);

  void OnEnable() override;
  void Update() override;

  void SetAccelerometer();
  void setUpValue(float up);
  void SpeedUpCar();
  void SpeedDownCar();
  void RightButtonDown();
  void RightButtonUp();
  void LeftButtonDown();

  float tiltCalibration() const { return yAccelerationInitialVal; }

 private:
  bool checkScene(std::string& error);
};

}  // namespace tri
