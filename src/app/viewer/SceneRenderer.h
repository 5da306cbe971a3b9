#pragma once
// The full renderer: turns a RenderFrame (the draw list) into a picture by passes, each in a file of its
// own: the sun's shadow map (ShadowPass), the lit opaque surfaces (OpaquePass), the sky (SkyPass), the
// see-through surfaces (OpaquePass again, blended), the particles and tracers (ParticlePass); the UI is
// drawn on top by UiRenderer. It culls the list to the camera's view (and the casters to those whose
// shadow can fall into it) before anything is sent, draws models that cover few pixels in their far
// version, and groups renderers that show the same mesh and texture into one instanced batch, nearest
// first. GPU resources live in its caches (meshes, textures, programs). A primitive with an
// image texture is taken for a surface (ground, road, wall) and gets it laid in world space, one repeat
// every 4 m, so stretching the box does not stretch the texture.
#include <memory>
#include <vector>

#include "app/viewer/Gl.h"
#include "app/viewer/MeshCache.h"
#include "app/viewer/RenderBatches.h"
#include "platform/present/Rendering.h"

namespace tri::viewer {

class ShadowPass;
class OpaquePass;
class SkyPass;
class ParticlePass;

struct RendererSettings {
  bool shadows = true;
  int shadowMapSize = 1024;   // pixels square
  float shadowRadius = 40;    // metres around the shadow's centre
  // Shadows fade out towards this distance from the camera (metres); small casters beyond it cast none.
  float shadowDistance = 50;
  int shadowTaps = 4;         // filtered compares per lit pixel: 4 (soft edges) or 1
  float farPixels = 14;       // a model whose box is at most this many pixels in radius is drawn far
  float distantPixels = 5;    // and at most this many, in its distant version
  bool timePasses = false;    // wait for the GPU after each pass so passTimes() are true (benchmarks)
};

// What the last frame sent.
struct SceneStats {
  std::size_t triangles = 0;        // of the lit passes, every instance counted
  std::size_t shadowTriangles = 0;  // of the shadow pass
  std::size_t farItems = 0;         // renderers drawn in their far (or distant) version
  std::size_t distantItems = 0;     // of them in their distant version
  std::size_t casters = 0;          // renderers drawn into the shadow map
};

// Wall time of each pass of the last frame, milliseconds (with timePasses; else the CPU's share only).
struct PassTimes {
  double prepareMs = 0;  // culling, choosing meshes and batching on the CPU, before anything is sent
  double shadowMs = 0, opaqueMs = 0, skyMs = 0, translucentMs = 0, particlesMs = 0;
};

class SceneRenderer {
 public:
  explicit SceneRenderer(RendererSettings settings);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Draws `frame` (culled in place) over a viewport of `width` x `height` pixels.
  void draw(RenderFrame& frame, int width, int height);
  int drawCalls() const { return drawCalls_; }  // of the last draw()
  int shadowDrawCalls() const { return shadowCalls_; }
  std::size_t visibleItems() const { return visible_; }
  const PassTimes& passTimes() const { return times_; }
  const SceneStats& stats() const { return stats_; }

 private:
  void batch(const RenderFrame& frame, const glm::mat4& light, float pixelsPerMetre);

  RendererSettings settings_;
  TextureCache textures_{true};
  InstanceStream stream_;
  MeshCache meshes_;
  std::unique_ptr<ShadowPass> shadow_;
  std::unique_ptr<OpaquePass> opaque_;
  std::unique_ptr<SkyPass> sky_;
  std::unique_ptr<ParticlePass> particles_;
  std::vector<MeshBatch> batches_;  // reused between frames
  std::unique_ptr<MergedMesh> merged_, mergedCasters_;
  std::vector<std::size_t> byDistance_, order_;
  std::vector<float> distance_, radius_, sortKey_;
  int drawCalls_ = 0, shadowCalls_ = 0;
  std::size_t visible_ = 0;
  PassTimes times_;
  SceneStats stats_;
};

}  // namespace tri::viewer
