#pragma once
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/present/Material.h"
#include "platform/present/Model.h"

namespace tri {

// Built-in shapes, each of unit size around the object's origin before its transform's scale:
// a 1 m cube, a sphere of diameter 1, a capsule and a cylinder 2 m tall and 1 m wide along y, and a
// 10 m x 10 m plane facing +y.
enum class PrimitiveShape { Box, Sphere, Capsule, Cylinder, Plane };

// Draws a model, or else a primitive shape, at its object's transform (in a window; headless draws
// nothing). A disabled renderer or inactive object is not drawn.
//
// With a model, `shape` is not used: the renderer draws the model's default scene, or with `node` set
// that node and its descendants, the node itself placed at the object (its own glTF transform left out,
// its children's kept relative to it), so a model split into parts can have each part on an object of
// its own that the animator moves. Colours then come from the model's materials (base colour factor and
// texture, roughness, emissive); `material`, when set, tints them: its colour multiplies the base colour
// (and its alpha the opacity; white leaves the model as made), its emissive adds to the model's glow, its
// roughness replaces the model's when the material file gives one, and its main texture is used where the model has none.
class MeshRenderer : public Behaviour {
 public:
  PrimitiveShape shape = PrimitiveShape::Box;  // scene: "box", "sphere", "capsule", "cylinder", "plane"
  std::shared_ptr<Material> material;          // shared; null: plain white primitive, untinted model
  std::shared_ptr<Model> model;                // scene: "asset:models/NAME.glb"; null draws `shape`
  std::string node;                            // a node's name in `model`; empty: the whole model

  static void describe(Describe<MeshRenderer>& d);

  // What this renderer draws of its model: the node's subtree or the whole scene; null without a model.
  const ModelPartList* modelParts() const;

 private:
  bool checkScene(std::string& error);
  mutable std::shared_ptr<const Model> resolvedModel_;  // the model and node name `resolvedNode_` was found for
  mutable std::string resolvedName_;
  mutable int resolvedNode_ = -1;
};

}  // namespace tri
