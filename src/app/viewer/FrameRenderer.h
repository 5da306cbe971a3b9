#pragma once
// Draws one frame of the engine: the scene from the main camera, then the UI on top, into the current
// OpenGL context's default framebuffer. Shared by every host that has a screen (desktop window,
// browser page); the host makes the context and calls draw() from the engine's present hook.
#include <memory>
#include <string>

#include "app/viewer/Overlay.h"
#include "app/viewer/SceneRenderer.h"
#include "platform/present/ParticleEffects.h"
#include "platform/present/Rendering.h"

namespace tri {
class Engine;
}

namespace tri::viewer {

class SceneRenderer;
class PrimitiveRenderer;
class UiRenderer;

struct FrameRendererOptions {
  // "full" (lit models, shadows, sky, fog, particles) or "primitives" (the plain baseline); empty: the
  // settings' viewer.renderer, else full.
  std::string renderer;
  bool timePasses = false;  // wait for the GPU after each pass so the frame's parts are true (benchmarks)
};

// The renderer a host is to draw with: `requested` when given, else the settings' viewer.renderer, else
// "full"; a setting that is neither is a warning and full.
std::string chooseRenderer(Engine& engine, const std::string& requested);
// Whether pixels are to be drawn cheaply, as for OpenGL that runs on the CPU (no multisampling, one
// shadow compare a pixel, a smaller shadow map): the settings' viewer.softwareGl when given, else
// whether the current context's renderer is a software one. Needs a current context.
bool cheapPixels(Engine& engine);
// The samples per pixel to ask the context for: the settings' viewer.msaa when given, else 4 (none
// where `software`) for the full renderer; none for the primitives baseline, as it always drew.
int msaaSamples(Engine& engine, const std::string& renderer, bool software = false);

class FrameRenderer {
 public:
  // Reads the "viewer" settings (light, shadows, minimap, font) of `engine`; throws std::runtime_error
  // when a shader or the font cannot be made.
  explicit FrameRenderer(Engine& engine, const FrameRendererOptions& options = {});
  ~FrameRenderer();
  FrameRenderer(const FrameRenderer&) = delete;
  FrameRenderer& operator=(const FrameRenderer&) = delete;

  // Draws the engine's current state at `width` x `height` drawable pixels; times and counts go to
  // `parts`.
  void draw(int width, int height, FrameParts& parts);
  // What the last frame sent (zeros for the primitives renderer), and whether pixels are drawn cheaply.
  SceneStats sceneStats() const;
  PassTimes passTimes() const;  // of the full renderer's passes (zeros for the primitives renderer)
  bool cheap() const { return cheap_; }

 private:
  Engine& engine_;
  bool timePasses_ = false;
  bool cheap_ = false;
  std::unique_ptr<SceneRenderer> scene_;      // the full renderer, or
  std::unique_ptr<PrimitiveRenderer> plain_;  // the primitives-only one
  ParticleEffects effects_;
  RenderFrame frame_;  // the draw list, its storage reused frame to frame
  std::unique_ptr<UiRenderer> ui_;
};

}  // namespace tri::viewer
