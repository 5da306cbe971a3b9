#pragma once
// Triangle meshes of the engine's primitive shapes, in the sizes MeshRenderer documents. Triangles
// wind so that cross(b - a, c - a) points out of the shape; textures read the right way round from
// outside (top row up, left column left).
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"
#include "platform/present/MeshRenderer.h"

namespace tri::viewer {

struct MeshVertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec2 uv;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
};

MeshData buildPrimitive(PrimitiveShape shape);

}  // namespace tri::viewer
