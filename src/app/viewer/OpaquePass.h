#pragma once
// The lit surfaces: every visible batch with the sun (and its shadow map), the hemisphere ambient,
// Blinn-Phong highlights by roughness, the materials' glow and the distance fog, written as display
// colour. Opaque groups first with depth writes, nearest first so that hidden pixels fail the depth test
// before they are shaded; the see-through ones afterwards, blended, without. Surfaces without an image
// take a program that does not sample one.
#include "app/viewer/RenderBatches.h"

namespace tri::viewer {

class OpaquePass {
 public:
  // `shadowTaps`: filtered shadow compares per pixel, 4 (soft edge) or 1 (cheap pixels); `white` is the
  // texture that stands for "no image".
  OpaquePass(int shadowTaps, GLuint white);
  ~OpaquePass();
  OpaquePass(const OpaquePass&) = delete;
  OpaquePass& operator=(const OpaquePass&) = delete;

  // Draws the opaque groups (`translucent` false: `merged` first, then the batches not merged into it) or
  // the see-through ones of the batches in `order` (indices into `batches`); returns the draw calls.
  int draw(const std::vector<MeshBatch>& batches, const std::vector<std::size_t>& order, MergedMesh* merged,
           const RenderFrame& frame, const FrameMatrices& m, InstanceStream& stream, bool translucent);

 private:
  struct Program {
    GLuint id = 0;
    GLint viewProj = -1, lightViewProj = -1, texture = -1, shadowMap = -1, shadowTexel = -1, shadowOn = -1, shadowFade = -1;
    GLint sunDir = -1, sunColor = -1, skyTop = -1, skyHorizon = -1, ground = -1, ambient = -1;
    GLint camera = -1, fogColor = -1, fogRange = -1;
  };
  static Program build(bool textured, int shadowTaps);
  static void setUniforms(const Program& p, const RenderFrame& frame, const FrameMatrices& m);

  Program textured_, plain_;
  GLuint white_ = 0;
};

}  // namespace tri::viewer
