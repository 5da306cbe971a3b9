#pragma once
// The developer overlay (F1): frame time and its parts, draw calls, the object count, the scene tree
// with each object's components and their reflected fields, and the log's last lines. Drawn with
// Dear ImGui over the game; while it is open and the pointer is over it, the game gets no mouse.
#include <SDL.h>

#include <deque>
#include <string>

#include "platform/core/Log.h"

namespace tri {
class Engine;
class GameObject;
}  // namespace tri

namespace tri::viewer {

struct FrameParts {
  double frameMs = 0;    // wall time of the whole last frame
  double engineMs = 0;   // the engine's frame (input, Start, fixed steps, Update, LateUpdate, end)
  double sceneMs = 0;    // drawing the 3D scene (all its passes, with the draw list's building)
  double collectMs = 0;  // of which building the draw list from the scene
  double shadowMs = 0;   // of which the sun's shadow map
  double particlesMs = 0;  // of which the particles and tracers
  double uiMs = 0;       // drawing the canvases
  double presentMs = 0;  // overlay, screenshots and the buffer swap (waits for vsync)
  int sceneDrawCalls = 0;
  int shadowDrawCalls = 0;  // of sceneDrawCalls
  std::size_t visibleItems = 0;  // draw list items left after culling to the view
  std::size_t particles = 0;
  int uiDrawCalls = 0;
  std::size_t renderItems = 0;
};

class Overlay {
 public:
  Overlay(SDL_Window* window, void* glContext);
  ~Overlay();
  Overlay(const Overlay&) = delete;
  Overlay& operator=(const Overlay&) = delete;

  bool visible() const { return visible_; }
  void toggle() { visible_ = !visible_; }
  // Hands an event to the overlay; true when it used it and the game should not see it.
  bool event(const SDL_Event& e);
  void draw(Engine& engine, const FrameParts& parts);

 private:
  void tree(GameObject& o);
  bool visible_ = false;
  std::deque<std::string> log_;
  LogSink previous_;
};

}  // namespace tri::viewer
