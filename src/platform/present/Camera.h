#pragma once
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"

namespace tri {

class Scene;

// A view into the scene from its object, looking along the transform's +z. Headless runs draw nothing;
// components still read and change the field of view (zoom effects).
class Camera : public Behaviour {
 public:
  float fieldOfView = 60;      // vertical, degrees; drawn clamped to 1..179
  float nearClipPlane = 0.3f;  // metres; > 0
  float farClipPlane = 1000;   // metres; > nearClipPlane
  float depth = 0;             // with several cameras on, the highest depth is drawn on top
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};

  static void describe(Describe<Camera>& d);

  // The first enabled camera on an active object tagged "MainCamera" in the running engine's scene;
  // null when there is none (or no scene).
  static Ptr<Camera> main();
  static Ptr<Camera> main(const Scene& scene);

  // Perspective projection for `aspect` = width / height, with the clamped field of view and clip planes.
  glm::mat4 projection(float aspect) const;
  // World-to-view matrix of the camera's transform in the left-handed world frame.
  glm::mat4 view() const;
};

}  // namespace tri
