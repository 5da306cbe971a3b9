#pragma once
// The draw list: what one frame shows, as plain data taken from the scene (no GPU object, no pointer
// into the scene that outlives the frame). A window's passes (shadow, opaque, sky, particles) consume
// it; a test can check it without a graphics context; a headless run never builds one.
//
// Colours in the list are in linear light (scene and material colours are authored as seen on screen
// and converted here), so the passes can add light up and convert to the screen once at the end.
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/present/Camera.h"
#include "platform/present/MeshRenderer.h"

namespace tri {

class Scene;

// One renderer's mesh: a primitive shape, or a model's part list (the whole model or one node's subtree).
struct DrawItem {
  glm::mat4 model{1.0f};  // local-to-world of the renderer's object
  PrimitiveShape shape = PrimitiveShape::Box;
  std::shared_ptr<const Model> modelAsset;  // null: the primitive `shape`
  const ModelPartList* parts = nullptr;     // with a model: what of it to draw (owned by the model)
  Color color;                              // tint, linear (the material's colour; white without one)
  std::shared_ptr<const Texture> texture;   // the material's main texture; may be null
  float roughness = -1;                     // >= 0: replaces the mesh's; -1 keeps it (primitives: 0.7)
  glm::vec3 emissive{0.0f};                 // linear; the material's glow, added to the mesh's
  glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};  // world-space box around the item
  bool visible = true;                         // inside the camera's view (cullToView)
  bool castsShadow = true;
};

// A camera-facing sprite of a particle effect, or a streak (a tracer) when `axis` is not zero: then the
// quad is stretched along the axis and turned about it toward the camera.
struct Sprite {
  glm::vec3 position{0.0f};
  float size = 1;           // metres across
  glm::vec3 axis{0.0f};     // metres; the streak runs from position - axis to position
  float rotation = 0;       // radians, about the view direction
  Color color;              // linear; alpha is the sprite's opacity
  bool additive = false;    // light-like (fire, flashes, sparks) rather than covering (smoke)
};

// The light and air of the frame, from the scene's Environment (or the defaults), in linear light.
struct Lighting {
  glm::vec3 sunDirection{0.35f, -0.8f, 0.45f};  // normalised, the way light travels
  glm::vec3 sunColor{1.0f};                      // colour times intensity
  glm::vec3 skyTop{0.1f, 0.25f, 0.7f};
  glm::vec3 skyHorizon{0.6f, 0.7f, 0.9f};
  glm::vec3 ground{0.15f, 0.12f, 0.09f};
  float ambient = 0.55f;
  glm::vec3 fogColor{0.6f, 0.7f, 0.9f};
  float fogStart = 60, fogEnd = 380;
};

struct RenderFrame {
  bool hasCamera = false;  // false: nothing to draw from
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
  glm::vec3 cameraPosition{0.0f};
  glm::vec3 cameraForward{0, 0, 1};
  float nearClip = 0.3f, farClip = 1000;
  Color clearColor;  // the camera's background (linear), for the primitives-only renderer
  Lighting lighting;
  std::vector<DrawItem> items;  // in scene order
  std::vector<Sprite> sprites;  // particles and tracers
};

// Snapshot of `scene` for drawing at `aspect` = width / height. The camera is Camera::main(), else the
// enabled camera of highest depth; the lighting is the scene's first active Environment.
RenderFrame collectRenderFrame(const Scene& scene, float aspect);
// The same into `frame`, reusing its storage (no allocation once it has grown to size).
void collectRenderFrame(const Scene& scene, float aspect, RenderFrame& frame);

// Marks items whose bounds lie wholly outside the camera's view volume as not visible; returns how many
// stay visible.
std::size_t cullToView(RenderFrame& frame);

// World-space box of a box `lo`..`hi` under `m`.
void transformBounds(const glm::mat4& m, glm::vec3 lo, glm::vec3 hi, glm::vec3& outLo, glm::vec3& outHi);

// sRGB display value (0..1) to linear light.
float srgbToLinear(float v);
glm::vec3 srgbToLinear(const Color& c);

}  // namespace tri
