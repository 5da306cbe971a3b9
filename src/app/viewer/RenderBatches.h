#pragma once
// What the passes share for one frame: the draw list grouped into instanced batches (one per GPU mesh,
// renderer texture and opacity), the per-instance data streamed to the GPU, and the frame's matrices.
#include <vector>

#include "app/viewer/Gl.h"
#include "app/viewer/MeshCache.h"
#include "platform/present/Rendering.h"

namespace tri::viewer {

struct MeshBatch {
  const GpuMesh* mesh = nullptr;
  GLuint texture = 0;       // the renderers' material texture (white when none)
  bool translucent = false; // the renderers' colour is see-through
  std::vector<GpuInstance> visible;  // inside the camera's view
  std::vector<GpuInstance> casters;  // whose shadow may fall into the view
  float nearest = 0;  // the distance of the nearest visible instance (the first one: they come nearest first)
  bool visibleMerged = false;  // its visible instances are drawn in the frame's merged mesh
  bool castersMerged = false;  // and its casters in the merged casters
};

// Meshes shown by only a few renderers, put into world space on the CPU and drawn as one mesh: a draw
// call each costs more than moving their few hundred vertices. Read through one identity instance.
class MergedMesh {
 public:
  MergedMesh();
  ~MergedMesh();
  MergedMesh(const MergedMesh&) = delete;
  MergedMesh& operator=(const MergedMesh&) = delete;

  void clear();
  // Appends `mesh` as `instance` shows it (transform, tint, glow, roughness), every group of it.
  void add(const GpuMesh& mesh, const GpuInstance& instance);
  // Sends what was added; binds the vertex array. Returns the indices to draw (0: nothing).
  GLsizei upload();
  std::size_t triangles() const { return indices_.size() / 3; }

 private:
  std::vector<BakedVertex> vertices_;
  std::vector<std::uint32_t> indices_;
  GLuint vao_ = 0, vbo_ = 0, ebo_ = 0, identity_ = 0;
  std::size_t vertexCapacity_ = 0, indexCapacity_ = 0;
};

// One growing GPU buffer that each draw refills with its instances.
class InstanceStream {
 public:
  InstanceStream();
  ~InstanceStream();
  InstanceStream(const InstanceStream&) = delete;
  InstanceStream& operator=(const InstanceStream&) = delete;
  GLuint buffer() const { return buffer_; }
  // Replaces the buffer's contents by `bytes` bytes from `data` (binds it as the array buffer).
  void upload(const void* data, std::size_t bytes);

 private:
  GLuint buffer_ = 0;
  std::size_t capacity_ = 0;
};

struct FrameMatrices {
  glm::mat4 viewProjection{1.0f};
  glm::mat4 lightViewProjection{1.0f};
  bool shadows = false;
  GLuint shadowMap = 0;
  float shadowTexel = 0;  // one texel of the shadow map in its texture coordinates
  glm::vec2 shadowFade{1e9f, 1e9f};  // shadows fade out from x to y metres from the camera
};

}  // namespace tri::viewer
