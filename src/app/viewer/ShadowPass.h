#pragma once
// The sun's shadow map: a depth image of every caster inside a box around the area in front of the
// camera, seen along the sun's direction. The box follows the camera in whole texels, so shadow edges
// stay put instead of crawling as the view moves; the lit pass compares against it with filtered taps.
#include "app/viewer/RenderBatches.h"

namespace tri::viewer {

class ShadowPass {
 public:
  // `size` pixels square; `radius` metres of ground covered on each side of the box's centre.
  ShadowPass(int size, float radius);
  ~ShadowPass();
  ShadowPass(const ShadowPass&) = delete;
  ShadowPass& operator=(const ShadowPass&) = delete;

  // The sun's view-projection for `frame`: centred ahead of the camera, snapped to texels.
  glm::mat4 lightMatrix(const RenderFrame& frame) const;
  // Draws `merged` and the batches' casters not merged into it into the map; returns the draw calls made.
  int draw(const std::vector<MeshBatch>& batches, MergedMesh& merged, const glm::mat4& lightViewProjection,
           InstanceStream& stream);
  GLuint depthTexture() const { return depth_; }
  float texel() const { return 1.0f / static_cast<float>(size_); }

 private:
  int size_;
  float radius_;
  GLuint program_ = 0, framebuffer_ = 0, depth_ = 0;
  GLint viewProjLoc_ = -1;
};

}  // namespace tri::viewer
