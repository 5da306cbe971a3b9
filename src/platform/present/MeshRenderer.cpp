#include "platform/present/MeshRenderer.h"

namespace tri {

void MeshRenderer::describe(Describe<MeshRenderer>& d) {
  d.field("shape", &MeshRenderer::shape,
          {{"box", PrimitiveShape::Box},
           {"sphere", PrimitiveShape::Sphere},
           {"capsule", PrimitiveShape::Capsule},
           {"cylinder", PrimitiveShape::Cylinder},
           {"plane", PrimitiveShape::Plane}})
      .field("material", &MeshRenderer::material);
}

}  // namespace tri
