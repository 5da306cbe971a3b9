#include "platform/readymade/ScreenSized.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/present/Camera.h"

namespace tri {

void ScreenSized::describe(Describe<ScreenSized>& d) {
  d.field("height", &ScreenSized::height)
      .field("minScreenHeight", &ScreenSized::minScreenHeight)
      .field("maxScale", &ScreenSized::maxScale);
}

float ScreenSized::factor(float depth, float fovDegrees) const {
  const float fov = std::clamp(fovDegrees, 1.0f, 179.0f) * 3.14159265f / 180.0f;
  if (!(depth > 0) || !(height > 0) || !(minScreenHeight > 0)) return 1;
  // The world's height the screen shows at that depth, and the share of it the marker must cover.
  const float shown = 2 * depth * std::tan(fov / 2);
  const float wanted = minScreenHeight * shown / height;
  return std::clamp(wanted, 1.0f, std::max(1.0f, maxScale));
}

void ScreenSized::Awake() { own_ = transform().localScale(); }

void ScreenSized::LateUpdate() {
  Ptr<Camera> cam = Camera::main(scene());
  if (!cam) return;
  const Transform& eye = cam->transform();
  Transform& self = transform();
  const float depth = glm::dot(self.position() - eye.position(), eye.forward());
  const Vector3 scale = own_ * factor(depth, cam->fieldOfView);
  // Most bars sit at their own size (near) or the cap (far) frame after frame: re-setting the same scale
  // would only mark the bar's parts as moved.
  if (scale != self.localScale()) self.setLocalScale(scale);
}

}  // namespace tri
