#pragma once
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/present/Material.h"

namespace tri {

// Built-in shapes, each of unit size around the object's origin before its transform's scale:
// a 1 m cube, a sphere of diameter 1, a capsule and a cylinder 2 m tall and 1 m wide along y, and a
// 10 m x 10 m plane facing +y.
enum class PrimitiveShape { Box, Sphere, Capsule, Cylinder, Plane };

// Draws a primitive shape with a material at its object's transform (in a window; headless draws
// nothing). A disabled renderer or inactive object is not drawn.
class MeshRenderer : public Behaviour {
 public:
  PrimitiveShape shape = PrimitiveShape::Box;  // scene: "box", "sphere", "capsule", "cylinder", "plane"
  std::shared_ptr<Material> material;          // shared; null draws in plain white

  static void describe(Describe<MeshRenderer>& d);
};

}  // namespace tri
