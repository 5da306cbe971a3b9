/*
 * Turns primitive shapes and model part lists into vertex arrays ready for instanced drawing.
 * Primitives are uploaded at construction; a part list is baked the first time one of its detail
 * levels is asked for, and its near, far and distant meshes are made together. Baking flattens the
 * parts into one vertex list with one index list per material kind, uploads that, then clusters
 * the same lists for the coarser meshes. Each upload ties its vertex array to the shared instance
 * buffer, so that buffer must exist first, and a GL context must be current.
 */
#include "app/viewer/MeshCache.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>

#include "app/viewer/Primitives.h"
#include "platform/present/Rendering.h"

namespace tri::viewer {

// A matrix attribute takes one location per column, so the model matrix fills 5-8 and the normal
// matrix 9-11. Column 2 of the model matrix, for example, goes to location 7, 32 bytes past the
// field's start. Divisor 1 moves each attribute on once per instance instead of once per vertex.
void bindInstanceAttributes() {
  auto stride = static_cast<GLsizei>(sizeof(GpuInstance));
  auto attribute = [&](GLuint loc, GLint n, std::size_t offset) {
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
    glVertexAttribDivisor(loc, 1);
  };
  for (GLuint c = 0; c < 4; ++c) attribute(5 + c, 4, offsetof(GpuInstance, model) + c * 4 * sizeof(float));
  for (GLuint c = 0; c < 3; ++c) attribute(9 + c, 3, offsetof(GpuInstance, normal) + c * 3 * sizeof(float));
  attribute(12, 4, offsetof(GpuInstance, tint));
  attribute(13, 4, offsetof(GpuInstance, emissiveRoughness));
  attribute(14, 2, offsetof(GpuInstance, uvScale));
}

// No divisor is set here, so these advance per vertex. Each pointer call records the array buffer
// bound at that moment, so the vertex buffer must be bound before this runs.
void bindVertexAttributes() {
  auto stride = static_cast<GLsizei>(sizeof(BakedVertex));
  auto attribute = [&](GLuint loc, GLint n, std::size_t offset) {
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
  };
  attribute(0, 3, offsetof(BakedVertex, position));
  attribute(1, 3, offsetof(BakedVertex, normal));
  attribute(2, 2, offsetof(BakedVertex, uv));
  attribute(3, 4, offsetof(BakedVertex, color));
  attribute(4, 4, offsetof(BakedVertex, emissiveRoughness));
}

namespace {
// primitive() indexes the uploaded meshes by the enum's value, so this order has to match the
// enumerators' values.
constexpr PrimitiveShape kShapes[] = {PrimitiveShape::Box, PrimitiveShape::Sphere, PrimitiveShape::Capsule,
                                      PrimitiveShape::Cylinder, PrimitiveShape::Plane};
constexpr float kPrimitiveRoughness = 0.7f;
// Cells of the far and distant versions' grids along the longest side of a model's box, and the share
// of the triangles each must at most keep (of the near one's, of the far one's) to be worth a mesh.
constexpr int kFarCells = 5;
// With two slices along each axis a whole model falls into at most eight cells.
constexpr int kDistantCells = 2;
// A near mesh of 1000 triangles gets a far version only if 700 or fewer are left; if 600 are left,
// the distant version must come down to 420.
constexpr float kFarWorthIt = 0.7f;

// The far version of a baked mesh by vertex clustering: every corner moves to the mean of the corners in
// its cell of a grid over the mesh's box; triangles whose corners meet in one cell vanish (and so do
// repeats), and every one left is drawn flat with its own material, as it was. `groups` are index
// lists over `vertices`; false when the result keeps more than `keepAtMost` triangles.
template <class V>
bool clusterFar(const std::vector<V>& vertices, const std::vector<std::vector<std::uint32_t>>& groups, int cells,
                bool eachAxis, float keepAtMost, std::vector<V>& outVertices, std::vector<std::vector<std::uint32_t>>& outGroups) {
  if (vertices.empty()) return false;
  glm::vec3 lo(vertices[0].position[0], vertices[0].position[1], vertices[0].position[2]), hi = lo;
  for (const V& v : vertices) {
    glm::vec3 p(v.position[0], v.position[1], v.position[2]);
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  glm::vec3 extent = hi - lo;
  float longest = std::max({extent.x, extent.y, extent.z});
  // The comparison is negated so that NaN is refused along with a box shrunk to a point, which
  // would give cells of no size to divide by.
  if (!(longest > 1e-6f) || !std::isfinite(longest)) return false;
  const auto cellsAlong = static_cast<float>(cells);
  // Cubic cells, or (`eachAxis`) the box cut into as many slices along every axis, so that thin parts
  // keep their thickness.
  glm::vec3 cell(longest / cellsAlong);
  // The floor of a thousandth of the longest side keeps a flat axis from dividing by zero: a 4 x 1
  // x 0 box in two slices gets cells of 2 x 0.5 x 0.004.
  if (eachAxis) cell = glm::max(extent / cellsAlong, glm::vec3(longest * 1e-3f));
  auto cellOf = [&](const V& v) {
    std::uint64_t key = 0;
    for (int a = 0; a < 3; ++a) {
      // The upper clamp puts corners on the box's far face into the last cell: with 5 cells, 5.0
      // becomes 4.5 and then index 4. Each index takes one base-16 digit of the key, so more than
      // 16 cells per axis would make keys collide.
      auto i = static_cast<std::uint64_t>(std::clamp((v.position[a] - lo[a]) / cell[a], 0.0f, cellsAlong - 0.5f));
      key = key * 16 + i;
    }
    return key;
  };
  std::unordered_map<std::uint64_t, std::uint32_t> clusterOfCell;
  std::vector<std::uint32_t> cluster(vertices.size());
  std::vector<glm::vec3> sum;
  std::vector<float> count;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    // The current size of the sums is the number a new cluster gets; for a cell already known,
    // emplace changes nothing and returns the existing entry.
    auto [it, fresh] = clusterOfCell.emplace(cellOf(vertices[i]), static_cast<std::uint32_t>(sum.size()));
    if (fresh) {
      sum.emplace_back(0.0f);
      count.push_back(0);
    }
    cluster[i] = it->second;
    sum[it->second] += glm::vec3(vertices[i].position[0], vertices[i].position[1], vertices[i].position[2]);
    count[it->second] += 1;
  }
  std::size_t before = 0, after = 0;
  outVertices.clear();
  outGroups.assign(groups.size(), {});
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const std::vector<std::uint32_t>& list = groups[g];
    // Repeats are dropped within one group only, so equal triangles of different materials both
    // stay.
    std::unordered_set<std::uint64_t> seen;
    for (std::size_t t = 0; t + 2 < list.size(); t += 3) {
      ++before;
      std::uint32_t c[3] = {cluster[list[t]], cluster[list[t + 1]], cluster[list[t + 2]]};
      if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) continue;
      // The same three clusters in the same turn are one triangle; the other turn is its back.
      int first = static_cast<int>(std::min_element(c, c + 3) - c);
      // Starting at the smallest cluster makes rotations equal while keeping the turn: (7, 2, 5)
      // and (5, 7, 2) both become (2, 5, 7), but (7, 5, 2) becomes (2, 7, 5). Each number has 21
      // bits, ample for the at most 125 clusters that 5 cells per axis can give.
      std::uint64_t key = (static_cast<std::uint64_t>(c[first]) << 42) |
                          (static_cast<std::uint64_t>(c[(first + 1) % 3]) << 21) | c[(first + 2) % 3];
      if (!seen.insert(key).second) continue;
      glm::vec3 p[3];
      glm::vec3 shown(0.0f);
      for (int k = 0; k < 3; ++k) {
        p[k] = sum[c[k]] / count[c[k]];
        const V& v = vertices[list[t + static_cast<std::size_t>(k)]];
        shown += glm::vec3(v.normal[0], v.normal[1], v.normal[2]);
      }
      glm::vec3 n = glm::cross(p[1] - p[0], p[2] - p[0]);
      float len = glm::length(n);
      // Three distinct clusters can still lie on one line; such a triangle has no area and no
      // normal to divide out.
      if (!(len > 1e-10f)) continue;
      n /= len;
      // The face keeps the side it showed: its normal turns to the side its corners' normals were on.
      if (glm::dot(n, shown) < 0) n = -n;
      // Each triangle gets three vertices of its own, since a shared one could not carry a
      // different flat normal per face. Copying the original corner keeps its uv, colour, glow and
      // roughness.
      for (int k = 0; k < 3; ++k) {
        V v = vertices[list[t + static_cast<std::size_t>(k)]];
        for (int a = 0; a < 3; ++a) {
          v.position[a] = p[k][a];
          v.normal[a] = n[a];
        }
        outGroups[g].push_back(static_cast<std::uint32_t>(outVertices.size()));
        outVertices.push_back(v);
      }
      ++after;
    }
  }
  return after > 0 && static_cast<float>(after) <= keepAtMost;
}
}  // namespace

// Primitives are baked white, without glow or texture, so colour and image come from the instance
// and its batch. The texture cache is held by reference and must outlive any baking.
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

// Frees only the buffers and vertex arrays made by upload(); the instance buffer and the texture
// cache belong to others.
MeshCache::~MeshCache() {
  auto drop = [](GpuMesh& m) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
  };
  for (GpuMesh& m : primitives_) drop(m);
  for (auto& kv : models_) {
    drop(kv.second.near);
    if (kv.second.far) drop(*kv.second.far);
    if (kv.second.distant) drop(*kv.second.distant);
  }
}

const GpuMesh& MeshCache::primitive(PrimitiveShape shape) { return primitives_[static_cast<std::size_t>(shape)]; }

const GpuMesh& MeshCache::model(const std::shared_ptr<const Model>& model, const ModelPartList& parts) {
  return bake(model, parts).near;
}

const GpuMesh& MeshCache::farModel(const std::shared_ptr<const Model>& model, const ModelPartList& parts) {
  Baked& b = bake(model, parts);
  return b.far ? *b.far : b.near;
}

// Falls back one level at a time: distant, else far, else near. A distant mesh can exist without a
// far one.
const GpuMesh& MeshCache::distantModel(const std::shared_ptr<const Model>& model, const ModelPartList& parts) {
  Baked& b = bake(model, parts);
  return b.distant ? *b.distant : b.far ? *b.far : b.near;
}

// The key is the address of the part list, so the model is kept alive to stop that address being
// reused by another list. Returned references stay valid as more models are baked, because
// std::map does not move its elements.
MeshCache::Baked& MeshCache::bake(const std::shared_ptr<const Model>& model, const ModelPartList& parts) {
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
    // The inverse transpose keeps normals perpendicular under uneven scale: scaling x by 2 turns
    // the normal (1, 1, 0) into (0.5, 1, 0) before it is normalised.
    glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(part.transform)));
    // A mirroring transform turns triangles inside out; their corners are swapped back.
    bool flip = glm::determinant(glm::mat3(part.transform)) < 0;
    for (const ModelPrimitive& p : mesh.primitives) {
      ModelMaterial mat;
      // A negative material index leaves the default material in place.
      if (p.material >= 0) mat = model->materials()[static_cast<std::size_t>(p.material)];
      glm::vec3 c = srgbToLinear(mat.baseColor);
      // A primitive's indices count from its own first vertex, so they are shifted by what is
      // already in the list: index 3 after 24 vertices becomes 27.
      auto base = static_cast<std::uint32_t>(vertices.size());
      for (const ModelVertex& mv : p.vertices) {
        glm::vec3 pos = glm::vec3(part.transform * glm::vec4(mv.position, 1.0f));
        glm::vec3 n = normalMatrix * mv.normal;
        float len = glm::length(n);
        // A normal of almost no length becomes straight up, as dividing by its length would put
        // NaN into the buffer.
        n = len > 1e-8f ? n / len : glm::vec3(0, 1, 0);
        vertices.push_back({{pos.x, pos.y, pos.z},
                            {n.x, n.y, n.z},
                            {mv.uv.x, mv.uv.y},
                            {c.x, c.y, c.z, mat.baseColor.a},
                            {mat.emissive.x, mat.emissive.y, mat.emissive.z, mat.roughness}});
      }
      // A base colour with alpha below 0.999 counts as blended even if the material does not say
      // so.
      auto& out = byKey[{mat.image, mat.blend || mat.baseColor.a < 0.999f, mat.doubleSided}];
      for (std::size_t t = 0; t + 2 < p.indices.size(); t += 3) {
        out.push_back(base + p.indices[t]);
        // With a mirroring transform the triangle (0, 1, 2) is written as (0, 2, 1), so back-face
        // culling still removes the right side.
        out.push_back(base + p.indices[t + (flip ? 2 : 1)]);
        out.push_back(base + p.indices[t + (flip ? 1 : 2)]);
      }
    }
  }
  std::vector<GpuMesh::Group> kinds;
  std::vector<std::vector<std::uint32_t>> lists;
  for (auto& [key, list] : byKey) {
    GpuMesh::Group g;
    // Without an image the texture stays 0, and drawing takes the batch's texture instead.
    if (key.image >= 0) {
      const ModelImage& im = model->images()[static_cast<std::size_t>(key.image)];
      g.texture = textures_.encoded(&im, im.encoded.data(), im.encoded.size());
    }
    g.translucent = key.blend;
    g.doubleSided = key.doubleSided;
    // Kinds and lists stay in step by index. Clustering returns its groups in the same order, so
    // the coarser meshes can reuse these kinds.
    kinds.push_back(g);
    lists.push_back(std::move(list));
  }
  // The groups' lists one after the other in one index buffer.
  auto mesh = [&](const std::vector<Vertex>& v, const std::vector<std::vector<std::uint32_t>>& l) {
    std::vector<std::uint32_t> indices;
    std::vector<GpuMesh::Group> groups = kinds;
    for (std::size_t i = 0; i < groups.size(); ++i) {
      // Offsets are in bytes: after a first group of 36 indices the second starts at 144. A group
      // that clustering emptied stays with count 0.
      groups[i].offset = indices.size() * sizeof(std::uint32_t);
      groups[i].count = static_cast<GLsizei>(l[i].size());
      indices.insert(indices.end(), l[i].begin(), l[i].end());
    }
    return upload(v, indices, std::move(groups));
  };
  Baked baked;
  baked.near = mesh(vertices, lists);
  std::vector<Vertex> farVertices, distantVertices;
  std::vector<std::vector<std::uint32_t>> farLists, distantLists;
  const auto nearTriangles = static_cast<float>(baked.near.triangles);
  if (clusterFar(vertices, lists, kFarCells, false, kFarWorthIt * nearTriangles, farVertices, farLists))
    baked.far = mesh(farVertices, farLists);
  // From the near mesh too: clustering a clustered mesh again would move its corners twice.
  const auto farTriangles = static_cast<float>(baked.far ? baked.far->triangles : baked.near.triangles);
  // When there is no far mesh, the limit is measured against the near one, which would be drawn
  // instead.
  if (clusterFar(vertices, lists, kDistantCells, true, kFarWorthIt * farTriangles, distantVertices, distantLists))
    baked.distant = mesh(distantVertices, distantLists);
  return models_.emplace(&parts, std::move(baked)).first->second;
}

// Uploads one mesh and keeps a CPU copy of its contents. The element buffer binding is part of the
// vertex array's state, so it is made while that array is bound and left alone until the array is
// unbound.
GpuMesh MeshCache::upload(const std::vector<Vertex>& vertices, const std::vector<std::uint32_t>& indices,
                          std::vector<GpuMesh::Group> groups) {
  GpuMesh m;
  m.groups = std::move(groups);
  m.triangles = indices.size() / 3;
  m.vertices = vertices;
  m.indices = indices;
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
  bindVertexAttributes();
  // The vertex attributes have already recorded their own buffer, so binding the instance buffer
  // now affects only the attributes set next.
  glBindBuffer(GL_ARRAY_BUFFER, instances_);
  bindInstanceAttributes();
  glBindVertexArray(0);
  return m;
}

}  // namespace tri::viewer
