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
};

}  // namespace tri::viewer
