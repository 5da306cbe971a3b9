#include "platform/present/Camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/EngineCore.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/scene/SceneManager.h"

namespace tri {

void Camera::describe(Describe<Camera>& d) {
  d.field("fieldOfView", &Camera::fieldOfView)
      .field("nearClipPlane", &Camera::nearClipPlane)
      .field("farClipPlane", &Camera::farClipPlane)
      .field("depth", &Camera::depth)
      .field("backgroundColor", &Camera::backgroundColor);
}

Ptr<Camera> Camera::main(const Scene& scene) {
  // Asked for by every health bar every frame; the answer can only change through something that raises
  // the scene's find version, so it is kept on the scene until then.
  Scene::KeptFind& kept = scene.keptMainCamera();
  if (kept.version == scene.findVersion()) return static_cast<Camera*>(kept.found);
  Ptr<Camera> found = scene.findFirstWhere<Camera>(
      [](const Camera& c) { return c.enabled() && c.gameObject().compareTag("MainCamera"); });
  kept.version = scene.findVersion();
  kept.found = found.get();
  return found;
}

Ptr<Camera> Camera::main() {
  EngineCore* engine = EngineCore::tryCurrent();
  Scene* scene = engine ? engine->currentScene() : nullptr;
  return scene ? main(*scene) : nullptr;
}

glm::mat4 Camera::projection(float aspect) const {
  // Components animate the field of view freely; only the drawing needs it sane.
  float fov = std::isfinite(fieldOfView) ? std::clamp(fieldOfView, 1.0f, 179.0f) : 60.0f;
  float n = nearClipPlane > 1e-4f ? nearClipPlane : 1e-4f;
  float f = farClipPlane > n * 1.001f ? farClipPlane : n * 1000.0f;
  float a = aspect > 1e-4f && std::isfinite(aspect) ? aspect : 1.0f;
  return glm::perspectiveLH_NO(fov * math::kDegToRad, a, n, f);
}

glm::mat4 Camera::view() const {
  const Transform& t = transform();
  glm::mat4 pose = glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
  return glm::inverse(pose);
}

}  // namespace tri
