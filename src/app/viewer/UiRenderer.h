#pragma once
// Draws the UI canvases over the scene in the hit test's drawing order: images (plain rectangles or
// their sprite), text in a TrueType font, sliders, the joystick as a round pad and the minimap, each
// scaled from the canvas's reference resolution to the window. Hidden (disabled) graphics and inactive
// objects are not drawn. Quads that share a texture go to the GPU in one call.
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/viewer/Gl.h"
#include "platform/present/ui/UILayout.h"

namespace tri {
class Scene;
class Assets;
class GameObject;
class Minimap;
}  // namespace tri

namespace tri::viewer {

class UiFont;

struct MinimapSettings {
  float size = 200;   // canvas pixels, a square
  float margin = 20;  // canvas pixels from the top-right corner, below the counter
  float top = 90;     // canvas pixels from the top edge
};

class UiRenderer {
 public:
  // `fontFile` is a TrueType font; without one text is not drawn (one warning).
  UiRenderer(const std::filesystem::path& fontFile, MinimapSettings minimap);
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Draws the scene's canvases over a framebuffer of `width` x `height` pixels, which must be the size
  // given to Input::setScreenSize (the UI's screen).
  void draw(Scene& scene, Assets& assets, int width, int height);
  int drawCalls() const { return drawCalls_; }

 private:
  struct Vertex {
    float x, y, u, v;
    float r, g, b, a;
  };
  void rect(const UIRect& r, const Color& c, GLuint texture, glm::vec2 uv0 = {0, 0}, glm::vec2 uv1 = {1, 1});
  void disc(glm::vec2 centre, float radius, const Color& c);
  // A plain rectangle with corners rounded by `radius` screen pixels (capped at half its shorter side).
  void roundedRect(const UIRect& r, float radius, const Color& c);
  void text(const std::string& s, const UIRect& r, float pixelSize, const Color& c);
  void element(GameObject& o, const UIRect& r, Assets& assets, float scale);
  void minimap(const Minimap& map, const UIRect& r, float scale);
  void flush();
  GLuint spriteTexture(const std::string& sprite, Assets& assets);

  GLuint program_ = 0;
  GLint screenLoc_ = -1, texLoc_ = -1;
  GLuint vao_ = 0, vbo_ = 0;
  TextureCache textures_;
  std::unique_ptr<UiFont> font_;
  MinimapSettings minimapSettings_;
  std::unordered_map<std::string, GLuint> sprites_;
  std::vector<Vertex> vertices_;
  GLuint batchTexture_ = 0;
  int drawCalls_ = 0;
  glm::vec2 screen_{0, 0};
};

}  // namespace tri::viewer
