/*
 * Picks a target turn from the touch state, eases x toward it and circles vehicleRoot by x. A
 * finger held still leaves x alone, so the last rate carries on.
 */
#include "menu/MainMenu2.h"

#include <algorithm>

#include "platform/core/Time.h"
#include "platform/present/Camera.h"
#include "platform/present/Input.h"

namespace tri {

namespace {
// Holding t to 0 to 1 stops a long frame from overshooting the target.
float lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
}  // namespace

void MainMenu2::describe(Describe<MainMenu2>& d) {
  d.field("cameraRotateSpeed", &MainMenu2::cameraRotateSpeed).field("vehicleRoot", &MainMenu2::vehicleRoot);
}

void MainMenu2::Update() {
  const float dt = Time::deltaTime();
  if (Input::touchCount() == 1) {
    const Touch touch = Input::getTouch(0);
    if (touch.phase == TouchPhase::Moved) {
      // At speed 5 a drag aims for at most 10 degrees either way, against 0.1 when idle.
      const float d = std::clamp(touch.deltaPosition.x, -2.0f, 2.0f);
      x = lerp(x, d * cameraRotateSpeed, 3 * dt);
      Camera& camera = *Camera::main();
      camera.fieldOfView = std::clamp(camera.fieldOfView, 50.0f, 60.0f);
      camera.fieldOfView = lerp(camera.fieldOfView, 50, dt);
    }
  } else {
    x = lerp(x, cameraRotateSpeed * 0.02f, 3 * dt);
    Camera& camera = *Camera::main();
    camera.fieldOfView = lerp(camera.fieldOfView, 60, dt);
  }
  transform().rotateAround(vehicleRoot->position(), Vector3(0, 1, 0), x);
}

}  // namespace tri
