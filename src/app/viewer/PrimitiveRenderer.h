#pragma once
// The primitives-only renderer (`--renderer primitives`): the plain look the full renderer is measured
// against, and a fallback where it cannot run. Draws a RenderFrame: every renderer's primitive (a model
// as the box of its bounds) with its material's colour and main texture, lit by one directional light
// over an ambient term; no shadows, sky, fog or particles. Renderers that share a shape and a texture are drawn
// together as instances of one draw call (a crowd of a thousand enemies is a few calls, not a
// thousand); colours are per instance. Opaque items first, then translucent ones without depth writes.
#include <array>
#include <memory>
#include <vector>

#include "app/viewer/Gl.h"
#include "platform/present/Rendering.h"

namespace tri::viewer {

struct LightSettings {
  glm::vec3 direction{0.35f, -1.0f, 0.45f};  // where the light travels, world frame
  float ambient = 0.38f;                     // 0..1 of the surface colour lit without the sun
};

class PrimitiveRenderer {
 public:
  explicit PrimitiveRenderer(LightSettings light);
  ~PrimitiveRenderer();
  PrimitiveRenderer(const PrimitiveRenderer&) = delete;
  PrimitiveRenderer& operator=(const PrimitiveRenderer&) = delete;

  // Clears the viewport of `width` x `height` pixels to the camera's background and draws `frame`.
  void draw(const RenderFrame& frame, int width, int height);
  int drawCalls() const { return drawCalls_; }  // of the last draw()

 private:
  struct Mesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei indexCount = 0;
  };
  struct Instance {
    float model[16];
    float color[4];
    float normal[9];
  };
  struct Batch {
    PrimitiveShape shape;
    GLuint texture;
    bool translucent;
    std::vector<Instance> instances;
  };

  void drawBatch(const Batch& b);

  LightSettings light_;
  GLuint program_ = 0;
  GLint viewProjLoc_ = -1, lightLoc_ = -1, ambientLoc_ = -1, texLoc_ = -1;
  GLuint instanceVbo_ = 0;
  std::size_t instanceCapacity_ = 0;
  std::array<Mesh, 5> meshes_{};
  TextureCache textures_;
  std::vector<Batch> batches_;  // reused between frames
  int drawCalls_ = 0;
};

}  // namespace tri::viewer
