#pragma once
// GPU copies of what the renderer draws: the primitive shapes, and each model part list (a whole model or
// one node's subtree) baked into one vertex buffer with its parts' transforms and its materials' colour,
// glow and roughness in the vertices, so a model of many parts and colours is one draw call per texture
// it uses (one for the usual untextured model), instanced over every renderer that shows it. Each model
// also gets a far version with fewer triangles (its vertices merged on a coarse grid), drawn where it
// covers few pixels, and a distant one coarser still (a part reduced to about its box) for where it is a
// speck: a crowd far away is thousands of them. Buffers live as long as the cache; the cache holds the models it baked, so their
// addresses stay its keys.
#include <map>
#include <optional>
#include <tuple>
#include <memory>
#include <vector>

#include "app/viewer/Gl.h"
#include "platform/present/MeshRenderer.h"

namespace tri::viewer {

// One instance of a mesh: its transform and what its renderer's material adds. Attribute locations 5-14.
struct GpuInstance {
  float model[16];
  float normal[9];
  float tint[4];                // linear colour times opacity
  float emissiveRoughness[4];   // glow added (linear); roughness, or -1 to keep the mesh's
  float uvScale[2];             // [0] > 0: texture laid in world space, repeating every [0] metres
};

// Points attribute locations 5-14 of the bound vertex array at GpuInstance records in the bound
// array buffer, one record per instance.
void bindInstanceAttributes();

// One vertex as the lit and shadow programs read it (attribute locations 0-4): positions and normals in
// the model's frame, the material's colour (linear, times opacity), glow and roughness.
struct BakedVertex {
  float position[3];
  float normal[3];
  float uv[2];
  float color[4];
  float emissiveRoughness[4];
};

// Points attribute locations 0-4 of the bound vertex array at BakedVertex records in the bound array buffer.
void bindVertexAttributes();

struct GpuMesh {
  struct Group {
    GLsizei count = 0;       // indices
    std::size_t offset = 0;  // bytes into the index buffer
    GLuint texture = 0;      // 0: the renderer material's texture (or white)
    bool translucent = false;
    bool doubleSided = false;
  };
  GLuint vao = 0, vbo = 0, ebo = 0;
  std::vector<Group> groups;
  std::size_t triangles = 0;
  // The buffers' contents, kept so that meshes shown once can be merged into one draw on the CPU.
  std::vector<BakedVertex> vertices;
  std::vector<std::uint32_t> indices;
};

class MeshCache {
 public:
  // `instances` is the buffer every mesh reads its per-instance attributes from; `textures` decodes the
  // models' images (colour textures, sRGB).
  MeshCache(GLuint instances, TextureCache& textures);
  ~MeshCache();
  MeshCache(const MeshCache&) = delete;
  MeshCache& operator=(const MeshCache&) = delete;

  const GpuMesh& primitive(PrimitiveShape shape);
  const GpuMesh& model(const std::shared_ptr<const Model>& model, const ModelPartList& parts);
  // The far version of model(): the same mesh when merging would not save enough triangles.
  const GpuMesh& farModel(const std::shared_ptr<const Model>& model, const ModelPartList& parts);
  // The distant version, coarser than the far one: the far one when it would not save enough over it.
  const GpuMesh& distantModel(const std::shared_ptr<const Model>& model, const ModelPartList& parts);
  std::size_t modelMeshes() const { return models_.size(); }

 private:
  using Vertex = BakedVertex;
  struct Baked {
    GpuMesh near;
    std::optional<GpuMesh> far;      // none: the near one serves
    std::optional<GpuMesh> distant;  // none: the far one serves
  };
  Baked& bake(const std::shared_ptr<const Model>& model, const ModelPartList& parts);
  GpuMesh upload(const std::vector<Vertex>& vertices, const std::vector<std::uint32_t>& indices,
                 std::vector<GpuMesh::Group> groups);

  GLuint instances_;
  TextureCache& textures_;
  std::vector<GpuMesh> primitives_;
  std::map<const ModelPartList*, Baked> models_;
  std::vector<std::shared_ptr<const Model>> keep_;
};

}  // namespace tri::viewer
