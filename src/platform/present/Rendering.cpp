#include "platform/present/Rendering.h"

#include "platform/core/Scene.h"
#include "platform/core/Transform.h"

namespace tri {

RenderFrame collectRenderFrame(const Scene& scene, float aspect) {
  RenderFrame frame;
  const Camera* camera = Camera::main(scene).get();
  if (!camera) {
    for (Camera* c : scene.findAll<Camera>())
      if (c->enabled() && (!camera || c->depth > camera->depth)) camera = c;
  }
  if (camera) {
    frame.hasCamera = true;
    frame.view = camera->view();
    frame.projection = camera->projection(aspect);
    frame.clearColor = camera->backgroundColor;
  }
  for (MeshRenderer* r : scene.findAll<MeshRenderer>()) {
    if (!r->enabled()) continue;
    DrawItem item;
    item.model = r->transform().localToWorldMatrix();
    item.shape = r->shape;
    if (r->material) {
      item.color = r->material->color;
      item.texture = r->material->mainTexture;
    }
    frame.items.push_back(std::move(item));
  }
  return frame;
}

}  // namespace tri
