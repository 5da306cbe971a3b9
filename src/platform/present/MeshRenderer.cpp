#include "platform/present/MeshRenderer.h"

#include "platform/core/Log.h"

namespace tri {

void MeshRenderer::describe(Describe<MeshRenderer>& d) {
  d.field("shape", &MeshRenderer::shape,
          {{"box", PrimitiveShape::Box},
           {"sphere", PrimitiveShape::Sphere},
           {"capsule", PrimitiveShape::Capsule},
           {"cylinder", PrimitiveShape::Cylinder},
           {"plane", PrimitiveShape::Plane}})
      .field("material", &MeshRenderer::material)
      .field("model", &MeshRenderer::model)
      .field("node", &MeshRenderer::node)
      .validate(&MeshRenderer::checkScene);
}

bool MeshRenderer::checkScene(std::string& error) {
  if (node.empty()) return true;
  if (!model) {
    error = "field 'node' names '" + printable(node, kMaxQuotedText) + "' but the renderer has no 'model'";
    return false;
  }
  if (model->findNode(node) < 0) {
    error = "field 'node': model '" + printable(model->assetName()) + "' has no node '" +
            printable(node, kMaxQuotedText) + "'";
    return false;
  }
  return true;
}

const ModelPartList* MeshRenderer::modelParts() const {
  if (!model) return nullptr;
  if (node.empty()) return &model->whole();
  // Components may change `node` (or `model`) at run time: look the name up again only when it changed.
  if (resolvedModel_ != model || resolvedName_ != node) {
    resolvedModel_ = model;
    resolvedName_ = node;
    resolvedNode_ = model->findNode(node);
  }
  // A name that is no longer in the model draws nothing rather than something else.
  return resolvedNode_ >= 0 ? &model->subtree(resolvedNode_) : nullptr;
}

}  // namespace tri
