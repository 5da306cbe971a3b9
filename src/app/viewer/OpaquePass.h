#pragma once
// The lit surfaces: every visible batch with the sun (and its shadow map), the hemisphere ambient,
// Blinn-Phong highlights by roughness, the materials' glow and the distance fog, written as display
// colour. Opaque groups first with depth writes; the see-through ones afterwards, blended, without.
#include "app/viewer/RenderBatches.h"

namespace tri::viewer {

class OpaquePass {
 public:
  OpaquePass();
  ~OpaquePass();
  OpaquePass(const OpaquePass&) = delete;
  OpaquePass& operator=(const OpaquePass&) = delete;

  // Draws the opaque groups (`translucent` false) or the see-through ones; returns the draw calls.
  int draw(const std::vector<MeshBatch>& batches, const RenderFrame& frame, const FrameMatrices& m,
           InstanceStream& stream, bool translucent);

 private:
  GLuint program_ = 0;
  GLint viewProj_ = -1, lightViewProj_ = -1, texture_ = -1, shadowMap_ = -1, shadowTexel_ = -1, shadowOn_ = -1;
  GLint sunDir_ = -1, sunColor_ = -1, skyTop_ = -1, skyHorizon_ = -1, ground_ = -1, ambient_ = -1;
  GLint camera_ = -1, fogColor_ = -1, fogRange_ = -1;
};

}  // namespace tri::viewer
