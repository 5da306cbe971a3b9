#pragma once
#include <vector>

#include "platform/core/Math.h"
#include "platform/present/Camera.h"
#include "platform/present/MeshRenderer.h"

namespace tri {

class Scene;

// One shape to draw, with everything a window needs and no reference into the scene beyond the frame.
struct DrawItem {
  glm::mat4 model{1.0f};  // local-to-world of the renderer's object
  PrimitiveShape shape = PrimitiveShape::Box;
  Color color;                             // the material's colour (white without one)
  std::shared_ptr<const Texture> texture;  // the material's main texture; may be null
};

// What one frame shows: the camera's matrices and every enabled renderer on an active object.
struct RenderFrame {
  bool hasCamera = false;  // false: nothing to draw from
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
  Color clearColor;
  std::vector<DrawItem> items;  // in scene order
};

// Snapshot of `scene` for drawing at `aspect` = width / height. The camera is Camera::main(), else the
// enabled camera of highest depth.
RenderFrame collectRenderFrame(const Scene& scene, float aspect);

}  // namespace tri
