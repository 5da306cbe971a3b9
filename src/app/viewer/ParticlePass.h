#pragma once
// The draw list's sprites (particles and tracers) as instanced camera-facing quads: the covering ones
// (smoke, dust) sorted far to near and blended over, then the light-like ones (fire, flashes, sparks,
// tracers) added on top; two draw calls at most. Depth-tested against the scene, never written.
#include "app/viewer/RenderBatches.h"

namespace tri::viewer {

class ParticlePass {
 public:
  ParticlePass();
  ~ParticlePass();
  ParticlePass(const ParticlePass&) = delete;
  ParticlePass& operator=(const ParticlePass&) = delete;
  int draw(const RenderFrame& frame, const FrameMatrices& m);  // draw calls made

 private:
  struct Instance {
    float positionSize[4];
    float axisRotation[4];
    float color[4];
  };
  GLuint program_ = 0, vao_ = 0, quad_ = 0;
  InstanceStream stream_;
  GLint viewProj_ = -1, right_ = -1, up_ = -1, camera_ = -1, additive_ = -1, fogColor_ = -1, fogRange_ = -1;
  std::vector<Instance> covering_, light_;
  std::vector<std::pair<float, std::size_t>> order_;
};

}  // namespace tri::viewer
