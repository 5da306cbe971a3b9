#include "forms/MoveCarScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "mission/GameplayScriptNew.h"
#include "mission/vehicleControllerScript.h"
#include "platform/core/Compat.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/present/Camera.h"
#include "platform/present/Input.h"

namespace tri {

namespace {

float clampf(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }

// Smooth-step easing with the frame time as its parameter: the pace depends on the frame rate, as
// the flight has always felt.
float easedStep(float from, float to, float t) {
  t = clampf(t, 0, 1);
  float w = t * t * (3 - 2 * t);
  return from + (to - from) * w;
}

// The yaw in degrees, in (-180, 180], that `delta` turns about the parent's vertical axis (the
// twist of a swing-twist split): all of it when `delta` is a pure yaw, as the held turn is.
float yawOf(const Quaternion& delta) {
  float yaw = 2 * std::atan2(delta.y, delta.w) * math::kRadToDeg;
  if (yaw > 180) yaw -= 360;
  if (yaw <= -180) yaw += 360;
  return yaw;
}

// Shortest text that reads back as the same float ("0.5", "12", "-3.25").
std::string floatText(float v) {
  char buf[32];
  auto [end, ec] = compat::toChars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::to_string(v);
}

}  // namespace

void MoveCarScript::describe(Describe<MoveCarScript>& d) {
  d.field("MainCamera", &MoveCarScript::MainCamera)
      .field("speed", &MoveCarScript::speed)
      .field("xAngle", &MoveCarScript::xAngle)
      .field("yAngle", &MoveCarScript::yAngle)
      .field("zAngle", &MoveCarScript::zAngle)
      .field("curXValue", &MoveCarScript::curXValue)
      .field("curYValue", &MoveCarScript::curYValue)
      .field("curZValue", &MoveCarScript::curZValue)
      .field("targetXValue", &MoveCarScript::targetXValue)
      .field("targetYValue", &MoveCarScript::targetYValue)
      .field("targetZValue", &MoveCarScript::targetZValue)
      .field("isSpeedButtonPressed", &MoveCarScript::isSpeedButtonPressed)
      .field("AccelerometerDialogue", &MoveCarScript::AccelerometerDialogue)
      .field("gameplayscript", &MoveCarScript::gameplayscript)
      .validate(&MoveCarScript::checkScene)
      .call("SetAccelerometer", &MoveCarScript::SetAccelerometer)
      .call("setUpValue", &MoveCarScript::setUpValue)
      .call("SpeedUpCar", &MoveCarScript::SpeedUpCar)
      .call("SpeedDownCar", &MoveCarScript::SpeedDownCar)
      .call("RightButtonDown", &MoveCarScript::RightButtonDown)
      .call("RightButtonUp", &MoveCarScript::RightButtonUp)
      .call("LeftButtonDown", &MoveCarScript::LeftButtonDown);
}

bool MoveCarScript::checkScene(std::string& error) {
  if (gameplayscript) return true;
  error = "field 'gameplayscript': is not set; the flight reads its commands every frame";
  return false;
}

void MoveCarScript::OnEnable() {
  // Re-enabled in mid-air (not a fresh arrival): keep flying as before.
  if (!vehicleControllerScript::OnGround) return;
  yInitialVal = transform().localEulerAngles().y;
  curYValue = yInitialVal;
  // A missing camera must not leave the rest of the flight state stale.
  if (Camera* cam = MainCamera.get())
    cam->fieldOfView = 60;
  else
    Debug::logWarning("forms: " + displayName() + ": 'MainCamera' is not set; field of view left alone");
  isSpeedButtonPressed = false;
  curXValue = curZValue = 0;
  targetXValue = targetYValue = targetZValue = 0;
  xAngle = yAngle = zAngle = 0;
  posed = transform().localRotation();
}

void MoveCarScript::Update() {
  const float dt = Time::deltaTime();
  const GameplayScriptNew& commands = *gameplayscript;
  const float D = commands.downSpinner;
  const float S = commands.steerSpinner;
  const float C = yAccelerationInitialVal;

  targetXValue = 2 * clampf(D - C, -1, 1) * 70;
  targetYValue = 2 * clampf(S, -0.5f, 0.5f) * 35 + yInitialVal;
  targetZValue = 2 * clampf(S, -0.5f, 0.5f) * -35;

  if (GameplayScriptNew::isControlPressed) {
    curXValue = easedStep(curXValue, targetXValue, dt);
    curZValue = easedStep(curZValue, targetZValue, 2 * dt);
    // The gameplay controller is turning the bird: the yaw it turned becomes the new reference.
    // It is measured from the pose the flight left, not read back from Euler angles: past ±90° of
    // pitch those read back as (180 - pitch, yaw + 180, roll + 180), which would swing the heading
    // round by half a turn every frame. Below 90° this is the read-back yaw, in [0, 360) as well.
    curYValue = math::wrap360(curYValue + yawOf(transform().localRotation() * glm::inverse(posed)));
    yInitialVal = curYValue;
  } else {
    curXValue = easedStep(curXValue, targetXValue, dt);
    curYValue = easedStep(curYValue, targetYValue, 3.5f * dt);
    curZValue = easedStep(curZValue, targetZValue, 3.5f * dt);
  }

  xAngle = curXValue;
  yAngle = curYValue;
  zAngle = curZValue;
  transform().setLocalEulerAngles(Vector3(xAngle, yAngle, zAngle));
  posed = transform().localRotation();

  transform().translate(Vector3(0, 0, speed * dt), Space::Self);

  if (isSpeedButtonPressed)
    speed = clampf(speed + 5 * dt, 40, 50);
  else
    speed = clampf(speed - 5 * dt, 5, 8);
}

void MoveCarScript::SetAccelerometer() {
  yAccelerationInitialVal = Input::acceleration().y;
  AccelerometerDialogue->setActive(false);
}

void MoveCarScript::setUpValue(float up) {
  targetYValue = up;
  Debug::log(floatText(up));
}

void MoveCarScript::SpeedUpCar() { isSpeedButtonPressed = true; }
void MoveCarScript::SpeedDownCar() { isSpeedButtonPressed = false; }

// The steering buttons act through the gameplay controller; these only keep old button wiring valid.
void MoveCarScript::RightButtonDown() {}
void MoveCarScript::RightButtonUp() {}
void MoveCarScript::LeftButtonDown() {}

}  // namespace tri
