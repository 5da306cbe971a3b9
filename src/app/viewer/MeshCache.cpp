#include "app/viewer/MeshCache.h"

#include <cstddef>

#include "app/viewer/Primitives.h"
#include "platform/present/Rendering.h"

namespace tri::viewer {

namespace {
constexpr PrimitiveShape kShapes[] = {PrimitiveShape::Box, PrimitiveShape::Sphere, PrimitiveShape::Capsule,
                                      PrimitiveShape::Cylinder, PrimitiveShape::Plane};
constexpr float kPrimitiveRoughness = 0.7f;
}  // namespace

MeshCache::MeshCache(GLuint instances, TextureCache& textures) : instances_(instances), textures_(textures) {
  for (PrimitiveShape shape : kShapes) {
    MeshData data = buildPrimitive(shape);
    std::vector<Vertex> v(data.vertices.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
      const MeshVertex& s = data.vertices[i];
      v[i] = {{s.position.x, s.position.y, s.position.z},
              {s.normal.x, s.normal.y, s.normal.z},
              {s.uv.x, s.uv.y},
              {1, 1, 1, 1},
              {0, 0, 0, kPrimitiveRoughness}};
    }
    GpuMesh::Group g;
    g.count = static_cast<GLsizei>(data.indices.size());
    primitives_.push_back(upload(v, data.indices, {g}));
  }
}

MeshCache::~MeshCache() {
  auto drop = [](GpuMesh& m) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
  };
  for (GpuMesh& m : primitives_) drop(m);
  for (auto& kv : models_) drop(kv.second);
}

const GpuMesh& MeshCache::primitive(PrimitiveShape shape) { return primitives_[static_cast<std::size_t>(shape)]; }

const GpuMesh& MeshCache::model(const std::shared_ptr<const Model>& model, const ModelPartList& parts) {
  if (auto it = models_.find(&parts); it != models_.end()) return it->second;
  keep_.push_back(model);
  // Groups by (image, blending, sides); within a group every part's triangles, pre-transformed.
  struct Key {
    int image;
    bool blend, doubleSided;
    bool operator<(const Key& o) const {
      return std::tie(image, blend, doubleSided) < std::tie(o.image, o.blend, o.doubleSided);
    }
  };
  std::map<Key, std::vector<std::uint32_t>> byKey;
  std::vector<Vertex> vertices;
  for (const ModelPart& part : parts.parts) {
    const ModelMesh& mesh = model->meshes()[static_cast<std::size_t>(part.mesh)];
    glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(part.transform)));
    // A mirroring transform turns triangles inside out; their corners are swapped back.
    bool flip = glm::determinant(glm::mat3(part.transform)) < 0;
    for (const ModelPrimitive& p : mesh.primitives) {
      ModelMaterial mat;
      if (p.material >= 0) mat = model->materials()[static_cast<std::size_t>(p.material)];
      glm::vec3 c = srgbToLinear(mat.baseColor);
      auto base = static_cast<std::uint32_t>(vertices.size());
      for (const ModelVertex& mv : p.vertices) {
        glm::vec3 pos = glm::vec3(part.transform * glm::vec4(mv.position, 1.0f));
        glm::vec3 n = normalMatrix * mv.normal;
        float len = glm::length(n);
        n = len > 1e-8f ? n / len : glm::vec3(0, 1, 0);
        vertices.push_back({{pos.x, pos.y, pos.z},
                            {n.x, n.y, n.z},
                            {mv.uv.x, mv.uv.y},
                            {c.x, c.y, c.z, mat.baseColor.a},
                            {mat.emissive.x, mat.emissive.y, mat.emissive.z, mat.roughness}});
      }
      auto& out = byKey[{mat.image, mat.blend || mat.baseColor.a < 0.999f, mat.doubleSided}];
      for (std::size_t t = 0; t + 2 < p.indices.size(); t += 3) {
        out.push_back(base + p.indices[t]);
        out.push_back(base + p.indices[t + (flip ? 2 : 1)]);
        out.push_back(base + p.indices[t + (flip ? 1 : 2)]);
      }
    }
  }
  std::vector<std::uint32_t> indices;
  std::vector<GpuMesh::Group> groups;
  for (auto& [key, list] : byKey) {
    GpuMesh::Group g;
    g.offset = indices.size() * sizeof(std::uint32_t);
    g.count = static_cast<GLsizei>(list.size());
    if (key.image >= 0) {
      const ModelImage& im = model->images()[static_cast<std::size_t>(key.image)];
      g.texture = textures_.encoded(&im, im.encoded.data(), im.encoded.size());
    }
    g.translucent = key.blend;
    g.doubleSided = key.doubleSided;
    indices.insert(indices.end(), list.begin(), list.end());
    groups.push_back(g);
  }
  return models_.emplace(&parts, upload(vertices, indices, std::move(groups))).first->second;
}

GpuMesh MeshCache::upload(const std::vector<Vertex>& vertices, const std::vector<std::uint32_t>& indices,
                          std::vector<GpuMesh::Group> groups) {
  GpuMesh m;
  m.groups = std::move(groups);
  glGenVertexArrays(1, &m.vao);
  glBindVertexArray(m.vao);
  glGenBuffers(1, &m.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
               GL_STATIC_DRAW);
  glGenBuffers(1, &m.ebo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
               indices.data(), GL_STATIC_DRAW);
  auto stride = static_cast<GLsizei>(sizeof(Vertex));
  auto attr = [&](GLuint loc, GLint n, std::size_t offset) {
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
  };
  attr(0, 3, offsetof(Vertex, position));
  attr(1, 3, offsetof(Vertex, normal));
  attr(2, 2, offsetof(Vertex, uv));
  attr(3, 4, offsetof(Vertex, color));
  attr(4, 4, offsetof(Vertex, emissiveRoughness));
  glBindBuffer(GL_ARRAY_BUFFER, instances_);
  auto istride = static_cast<GLsizei>(sizeof(GpuInstance));
  auto inst = [&](GLuint loc, GLint n, std::size_t offset) {
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, istride, reinterpret_cast<void*>(offset));
    glVertexAttribDivisor(loc, 1);
  };
  for (GLuint c = 0; c < 4; ++c) inst(5 + c, 4, offsetof(GpuInstance, model) + c * 4 * sizeof(float));
  for (GLuint c = 0; c < 3; ++c) inst(9 + c, 3, offsetof(GpuInstance, normal) + c * 3 * sizeof(float));
  inst(12, 4, offsetof(GpuInstance, tint));
  inst(13, 4, offsetof(GpuInstance, emissiveRoughness));
  inst(14, 2, offsetof(GpuInstance, uvScale));
  glBindVertexArray(0);
  return m;
}

}  // namespace tri::viewer
