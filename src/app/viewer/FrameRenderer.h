#pragma once
// Draws one frame of the engine: the scene from the main camera, then the UI on top, into the current
// OpenGL context's default framebuffer. Shared by every host that has a screen (desktop window,
// browser page); the host makes the context and calls draw() from the engine's present hook.
#include <memory>
#include <string>

#include "app/viewer/Overlay.h"

namespace tri {
class Engine;
}

namespace tri::viewer {

class SceneRenderer;
class UiRenderer;

class FrameRenderer {
 public:
  // Reads the "viewer" settings (light, minimap, font) of `engine`; throws std::runtime_error when a
  // shader or the font cannot be made.
  explicit FrameRenderer(Engine& engine);
  ~FrameRenderer();
  FrameRenderer(const FrameRenderer&) = delete;
  FrameRenderer& operator=(const FrameRenderer&) = delete;

  // Draws the engine's current state at `width` x `height` drawable pixels; times and counts go to
  // `parts`.
  void draw(int width, int height, FrameParts& parts);

 private:
  Engine& engine_;
  std::unique_ptr<SceneRenderer> scene_;
  std::unique_ptr<UiRenderer> ui_;
};

}  // namespace tri::viewer
