/*
 * Turns a scene's UI into coloured, textured triangles and draws them in as few calls as their
 * order allows. draw sets the GL state and walks the elements; element picks shapes for each
 * component, and the shape helpers append vertices to one shared queue. The queue belongs to a
 * single texture, batchTexture_, so a helper that needs another must flush before switching. Later
 * triangles blend over earlier ones, which makes submission order the layering. Positions are
 * screen pixels with y growing upward, and sprite textures are loaded on first use and kept until
 * destruction.
 */
#include "app/viewer/UiRenderer.h"

#include "app/viewer/FontAtlas.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/present/Texture.h"
#include "platform/present/ui/UI.h"
#include "platform/readymade/Joystick.h"
#include "platform/readymade/Minimap.h"
#include "platform/scene/Assets.h"

namespace tri::viewer {

namespace {

// Maps pixels to clip space with the origin at the bottom left: on a screen 1280 wide, x = 320
// becomes 320 / 1280 * 2 - 1 = -0.5. GL's y also grows upward, so nothing is flipped.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
  vUv = aUv;
  vColor = aColor;
}
)";

// The texel is multiplied by the vertex colour, so plain shapes drawn with the white texture share
// this program with pictures and text.
const char* kFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 outColor;
void main() { outColor = texture(uTexture, vUv) * vColor; }
)";

constexpr float kPi = 3.14159265358979f;
// Corner radius of panels and buttons, canvas pixels.
constexpr float kCornerRadius = 12;

}  // namespace

// The font's atlas on the GPU; its mipmaps keep small labels crisp, the atlas's padding keeps them
// clean.
class UiFont {
 public:
  // Returns null when the atlas cannot be loaded, with the reason left to FontAtlas::load through
  // `why`. Needs a current GL context, since it uploads a texture.
  static std::unique_ptr<UiFont> load(const std::filesystem::path& file, std::string& why) {
    auto atlas = FontAtlas::load(file, &why);
    if (!atlas) return nullptr;
    auto font = std::make_unique<UiFont>();
    // Each coverage value becomes the alpha of a white pixel, so the vertex colour alone tints the
    // text: 128 is stored as 255, 255, 255, 128. The upload below reads kAtlas * kAtlas pixels, so
    // alpha() must hold that many values.
    std::vector<unsigned char> rgba(atlas->alpha().size() * 4, 255);
    for (std::size_t i = 0; i < atlas->alpha().size(); ++i) rgba[i * 4 + 3] = atlas->alpha()[i];
    font->texture_ = TextureCache::upload(FontAtlas::kAtlas, FontAtlas::kAtlas, rgba.data());
    // These calls act on whichever texture is bound, so they rely on the upload leaving the new
    // one bound. Clamping keeps filtering at one border from picking up the opposite one.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, FontAtlas::kMipLevels);
    font->atlas_ = std::move(atlas);
    return font;
  }
  ~UiFont() {
    if (texture_) glDeleteTextures(1, &texture_);
  }
  GLuint texture() const { return texture_; }
  const FontAtlas& atlas() const { return *atlas_; }

 private:
  std::unique_ptr<FontAtlas> atlas_;
  GLuint texture_ = 0;
};

UiRenderer::UiRenderer(const std::filesystem::path& fontFile, MinimapSettings minimap) : minimapSettings_(minimap) {
  program_ = buildProgram(kVertex, kFragment, "ui");
  screenLoc_ = glGetUniformLocation(program_, "uScreen");
  texLoc_ = glGetUniformLocation(program_, "uTexture");
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // The attribute layout must match Vertex: position at byte 0, texture coordinates at 8, colour
  // at 16, 32 bytes in all. Each pointer call also records the buffer bound at that moment, so
  // vbo_ has to be bound first.
  auto stride = static_cast<GLsizei>(sizeof(Vertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
  glBindVertexArray(0);
  // A missing font is not fatal: font_ stays null and text() returns early, while the rest of the
  // UI still draws.
  std::string why;
  font_ = UiFont::load(fontFile, why);
  if (!font_)
    Debug::logWarning("viewer: font '" + printable(fontFile.string(), kMaxQuotedText) + "' cannot be used (" +
                      printable(why) + "); UI text is not drawn");
}

// Defined here because the header only declares UiFont, and unique_ptr needs the full type to
// delete it. The GL context must still be current.
UiRenderer::~UiRenderer() {
  // Sprites that could not be loaded are cached under the shared white texture, which belongs to
  // textures_ and must not be deleted once per name.
  for (auto& kv : sprites_)
    if (kv.second != textures_.white()) glDeleteTextures(1, &kv.second);
  font_.reset();
  glDeleteBuffers(1, &vbo_);
  glDeleteVertexArrays(1, &vao_);
  glDeleteProgram(program_);
}

void UiRenderer::draw(Scene& scene, Assets& assets, int width, int height) {
  drawCalls_ = 0;
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_);
  glUniform2f(screenLoc_, static_cast<float>(width), static_cast<float>(height));
  glUniform1i(texLoc_, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao_);
  // The queue is empty between frames, so the batch texture can be set without a flush.
  batchTexture_ = textures_.white();
  glm::vec2 screen(static_cast<float>(width), static_cast<float>(height));
  screen_ = screen;

  // A map that is no UI element of its own sits under the canvases, in the top-right corner.
  for (Minimap* map : scene.findAll<Minimap>()) {
    // Maps that have a UI rectangle are skipped here because element() draws them. The break below
    // means at most one free-standing map is shown.
    if (!map->isActiveAndEnabled() || UI::screenRect(map->gameObject())) continue;
    // The first active canvas lends its scale, so the map grows with the window like the rest of
    // the UI; without a canvas, sizes are plain pixels.
    Canvas* canvas = nullptr;
    for (Canvas* c : scene.findAll<Canvas>())
      if (c->isActiveAndEnabled()) {
        canvas = c;
        break;
      }
    float k = canvas ? canvas->scaleFactor(screen) : 1.0f;
    float size = minimapSettings_.size * k;
    // With the default settings, k = 1 and a 1920 x 1080 screen, the square runs from (1700, 790)
    // to (1900, 990). The top distance is subtracted because y grows upward.
    UIRect r{{screen.x - minimapSettings_.margin * k - size, screen.y - minimapSettings_.top * k - size},
             {screen.x - minimapSettings_.margin * k, screen.y - minimapSettings_.top * k}};
    minimap(*map, r, k);
    break;
  }

  UI::forEachDrawn(scene, [&](GameObject& o, const UIRect& r) {
    Ptr<Canvas> canvas = UI::canvasOf(o);
    element(o, r, assets, canvas ? canvas->scaleFactor(screen) : 1.0f);
  });
  // The last batch has no texture change after it to send it, so it must go out before the vertex
  // array is unbound.
  flush();
  glBindVertexArray(0);
  glDisable(GL_BLEND);
}

void UiRenderer::element(GameObject& o, const UIRect& r, Assets& assets, float scale) {
  // Looked up before the loop because it changes how the object's images are drawn, wherever the
  // joystick stands among the components. Components are drawn in their stored order, later ones
  // on top.
  Joystick* stick = o.getComponent<Joystick>().get();
  for (const auto& comp : o.components()) {
    if (auto* img = dynamic_cast<Image*>(comp.get())) {
      if (!img->enabled() || img->color.a <= 0.001f) continue;
      if (stick) {
        // The stick reads better round: a pad with the knob at its centre (the knob moves with it).
        glm::vec2 c = r.centre();
        float radius = std::min(r.size().x, r.size().y) * 0.5f;
        disc(c, radius, img->color);
        // The knob is white and more opaque than its pad, capped at 1: a pad alpha of 0.3 gives
        // 0.75, and 0.4 or more gives a solid knob.
        Color knob{1, 1, 1, std::min(1.0f, img->color.a * 2.5f)};
        disc(c, radius * 0.4f, knob);
        continue;
      }
      if (img->sprite.empty()) {
        // The house style: panels and buttons have rounded corners; a shade over the whole screen
        // stays square, so its corners do not show the scene through.
        const bool fullScreen = r.size().x >= screen_.x * 0.95f && r.size().y >= screen_.y * 0.95f;
        roundedRect(r, fullScreen ? 0.0f : kCornerRadius * scale, img->color);
        continue;
      }
      // Pictures are stored top row first and the UI's y grows upward.
      rect(r, img->color, spriteTexture(img->sprite, assets), {0, 1}, {1, 0});
    } else if (auto* label = dynamic_cast<Text*>(comp.get())) {
      if (!label->enabled() || label->text().empty()) continue;
      text(label->text(), r, static_cast<float>(label->fontSize()) * scale, label->color);
    } else if (auto* slider = dynamic_cast<Slider*>(comp.get())) {
      if (!slider->enabled()) continue;
      float h = r.size().y;
      // The track takes the middle 40 % of the height: in an element 40 high it spans 12 to 28,
      // and the handle spans 4 to 36 with a width of 10. The handle is centred on the end of the
      // fill, so at either extreme half of it sticks out past the track.
      UIRect track{{r.min.x, r.min.y + h * 0.3f}, {r.max.x, r.max.y - h * 0.3f}};
      rect(track, Color{0.12f, 0.13f, 0.16f, 0.9f}, textures_.white());
      UIRect fill = track;
      fill.max.x = track.min.x + (track.max.x - track.min.x) * slider->normalizedValue();
      rect(fill, Color{0.36f, 0.78f, 0.42f, 1}, textures_.white());
      float hw = std::max(4.0f, h * 0.25f);
      UIRect handle{{fill.max.x - hw * 0.5f, r.min.y + h * 0.1f}, {fill.max.x + hw * 0.5f, r.max.y - h * 0.1f}};
      rect(handle, Color{0.95f, 0.95f, 0.95f, 1}, textures_.white());
    } else if (auto* map = dynamic_cast<Minimap*>(comp.get())) {
      if (map->enabled()) minimap(*map, r, scale);
    }
  }
}

void UiRenderer::minimap(const Minimap& map, const UIRect& r, float scale) {
  rect(r, Color{0.05f, 0.08f, 0.06f, 0.7f}, textures_.white());
  UIRect inner{r.min + glm::vec2(2 * scale), r.max - glm::vec2(2 * scale)};
  rect(inner, Color{0.16f, 0.24f, 0.17f, 0.75f}, textures_.white());
  glm::vec2 c = r.centre();
  float half = r.size().x * 0.5f;
  // Positions are divided by this, so a zero or negative range is replaced by 1.
  float range = map.range > 0 ? map.range : 1;
  for (MinimapMarker* m : map.visibleMarkers()) {
    glm::vec2 p = map.mapPosition(*m) / range;
    if (std::abs(p.x) > 1 || std::abs(p.y) > 1) continue;
    // The inset keeps markers at the limit inside the frame: with a half width of 100 and scale 1,
    // p.x = 1 puts the centre at 94 and the disc's edge at 99. Only the width sets this scale, so
    // the rectangle is expected to be square.
    disc(c + p * (half - 6 * scale), 5 * scale, m->color);
  }
  // The player sits at the centre, heading up.
  float s = 7 * scale;
  Vertex tri[3] = {{c.x, c.y + s, 0, 0, 1, 1, 1, 1},
                   {c.x - s * 0.7f, c.y - s * 0.7f, 0, 0, 1, 1, 1, 1},
                   {c.x + s * 0.7f, c.y - s * 0.7f, 0, 0, 1, 1, 1, 1}};
  // These vertices bypass rect(), so the switch to the white texture has to be made by hand before
  // they are queued.
  if (batchTexture_ != textures_.white()) {
    flush();
    batchTexture_ = textures_.white();
  }
  vertices_.insert(vertices_.end(), std::begin(tri), std::end(tri));
}

// uv0 belongs to the lower-left corner and uv1 to the upper-right, so callers flip a picture by
// swapping their v values. The flush comes before batchTexture_ changes because the queued
// vertices still need the old texture.
void UiRenderer::rect(const UIRect& r, const Color& c, GLuint texture, glm::vec2 uv0, glm::vec2 uv1) {
  if (texture != batchTexture_) {
    flush();
    batchTexture_ = texture;
  }
  Vertex a{r.min.x, r.min.y, uv0.x, uv0.y, c.r, c.g, c.b, c.a};
  Vertex b{r.max.x, r.min.y, uv1.x, uv0.y, c.r, c.g, c.b, c.a};
  Vertex d{r.max.x, r.max.y, uv1.x, uv1.y, c.r, c.g, c.b, c.a};
  Vertex e{r.min.x, r.max.y, uv0.x, uv1.y, c.r, c.g, c.b, c.a};
  for (const Vertex& v : {a, b, d, a, d, e}) vertices_.push_back(v);
}

void UiRenderer::roundedRect(const UIRect& r, float radius, const Color& c) {
  // Opposite corners may meet but not overlap: a 100 x 20 rectangle asked for radius 12 gets 10.
  radius = std::min(radius, std::min(r.size().x, r.size().y) * 0.5f);
  if (radius < 0.5f) {
    rect(r, c, textures_.white());
    return;
  }
  // A cross of three rectangles and a quarter fan in each corner.
  rect({{r.min.x + radius, r.min.y}, {r.max.x - radius, r.max.y}}, c, textures_.white());
  rect({{r.min.x, r.min.y + radius}, {r.min.x + radius, r.max.y - radius}}, c, textures_.white());
  rect({{r.max.x - radius, r.min.y + radius}, {r.max.x, r.max.y - radius}}, c, textures_.white());
  // The order follows the angle, counter-clockwise from the top right, so that corner q covers the
  // quarter turn starting at q * 90 degrees. For q = 1 and i = 3, a0 is 135 degrees, pointing out
  // of the top-left corner.
  const glm::vec2 corners[4] = {{r.max.x - radius, r.max.y - radius}, {r.min.x + radius, r.max.y - radius},
                                {r.min.x + radius, r.min.y + radius}, {r.max.x - radius, r.min.y + radius}};
  const int segments = 6;
  for (int q = 0; q < 4; ++q) {
    for (int i = 0; i < segments; ++i) {
      float a0 = kPi * 0.5f * (static_cast<float>(q) + static_cast<float>(i) / segments);
      float a1 = kPi * 0.5f * (static_cast<float>(q) + static_cast<float>(i + 1) / segments);
      glm::vec2 o = corners[q];
      vertices_.push_back({o.x, o.y, 0, 0, c.r, c.g, c.b, c.a});
      vertices_.push_back({o.x + radius * std::cos(a0), o.y + radius * std::sin(a0), 0, 0, c.r, c.g, c.b, c.a});
      vertices_.push_back({o.x + radius * std::cos(a1), o.y + radius * std::sin(a1), 0, 0, c.r, c.g, c.b, c.a});
    }
  }
}

// Queues a fan of separate triangles around the centre, 96 vertices per disc, because flush()
// draws plain triangle lists.
void UiRenderer::disc(glm::vec2 centre, float radius, const Color& c) {
  if (batchTexture_ != textures_.white()) {
    flush();
    batchTexture_ = textures_.white();
  }
  const int segments = 32;
  for (int i = 0; i < segments; ++i) {
    float a0 = 2 * kPi * static_cast<float>(i) / segments, a1 = 2 * kPi * static_cast<float>(i + 1) / segments;
    vertices_.push_back({centre.x, centre.y, 0, 0, c.r, c.g, c.b, c.a});
    vertices_.push_back({centre.x + radius * std::cos(a0), centre.y + radius * std::sin(a0), 0, 0, c.r, c.g, c.b, c.a});
    vertices_.push_back({centre.x + radius * std::cos(a1), centre.y + radius * std::sin(a1), 0, 0, c.r, c.g, c.b, c.a});
  }
}

void UiRenderer::text(const std::string& s, const UIRect& r, float pixelSize, const Color& c) {
  if (!font_ || pixelSize <= 0) return;
  const FontAtlas& atlas = font_->atlas();
  const float k = pixelSize / FontAtlas::kBakePixels;
  std::vector<std::string_view> lines;
  std::string_view rest(s);
  // Splits at newlines and keeps empty lines, so "a\n" counts as two lines and sits half a line
  // higher than "a". The views point into `s`, so nothing is copied.
  while (true) {
    auto nl = rest.find('\n');
    lines.push_back(rest.substr(0, nl));
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  const float lineHeight = atlas.lineHeight(pixelSize);
  glm::vec2 centre = r.centre();
  // Lines are centred both ways in the element's rectangle, the block as a whole vertically.
  float top = centre.y + lineHeight * static_cast<float>(lines.size()) * 0.5f;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // With two lines of height 20 centred on y = 100, the block's top is 120 and the second
    // baseline lies 20 below the first.
    float baseline = top - lineHeight * static_cast<float>(i) - atlas.ascent() * k * 1.05f;
    float x = centre.x - atlas.lineWidth(lines[i], pixelSize) * 0.5f;
    for (unsigned char ch : lines[i]) {
      // UTF-8 continuation bytes are skipped, so a multi-byte character takes one glyph, looked up
      // by its lead byte. lineWidth has to measure lines the same way or centring drifts.
      if (ch >= 0x80 && ch < 0xC0) continue;
      const FontAtlas::Glyph& g = atlas.glyph(ch);
      // Glyphs with an empty box, as a space may have, queue no quad but still move x forward.
      if (g.x1 > g.x0) {
        // Glyph boxes are in y-down pixels from the baseline; the UI's y grows upward.
        UIRect q{{x + g.x0 * k, baseline - g.y1 * k}, {x + g.x1 * k, baseline - g.y0 * k}};
        rect(q, c, font_->texture(), {g.u0, g.v1}, {g.u1, g.v0});
      }
      x += g.advance * k;
    }
  }
}

// Binds batchTexture_ every time because spriteTexture may upload, and so rebind, between batches.
// The program, vertex array and texture unit come from draw(), so this works only during it.
// Clearing keeps the vector's capacity for the next batch.
void UiRenderer::flush() {
  if (vertices_.empty()) return;
  glBindTexture(GL_TEXTURE_2D, batchTexture_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
  ++drawCalls_;
  vertices_.clear();
}

// Looks up or creates the texture for a sprite name. Failures are cached too, as the white
// texture, so a bad name is searched for and logged once, and a picture added later is not
// noticed.
GLuint UiRenderer::spriteTexture(const std::string& sprite, Assets& assets) {
  auto it = sprites_.find(sprite);
  if (it != sprites_.end()) return it->second;
  GLuint id = textures_.white();
  // A sprite names a picture under assets/, with or without its folder and extension.
  std::string error;
  std::shared_ptr<Texture> tex;
  // Tried in order until one loads: "icons/heart" is tested as given, then as
  // "textures/icons/heart", then with .png and with .json. A rejected or missing name just moves
  // on to the next.
  for (const std::string& name :
       {sprite, "textures/" + sprite, "textures/" + sprite + ".png", "textures/" + sprite + ".json"}) {
    if (!Assets::isSafeRelativeName(name)) continue;
    auto resolved = assets.resolve(name, nullptr);
    // Passing an error code makes a failed file query return false instead of throwing; a folder
    // of that name is skipped as well.
    std::error_code ec;
    if (!resolved || !std::filesystem::is_regular_file(*resolved, ec)) continue;
    tex = assets.load<Texture>(name, &error);
    if (tex) break;
  }
  if (tex) {
    Pixels px;
    // A .json texture has no pixels to read here, and a picture that yields none ends up the same
    // way: both become a single pixel of the texture's colour, stretched over the element.
    if (tex->file().extension() != ".json") px = loadPixels(tex->file().string());
    if (!px.rgba.empty()) {
      id = TextureCache::upload(px.width, px.height, px.rgba.data());
    } else {
      Color c = tex->color();
      // Adding 0.5 rounds to the nearest byte, so 0.5 becomes 128; clamping first keeps
      // out-of-range colours from overflowing the conversion.
      auto byte = [](float v) { return static_cast<unsigned char>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
      const unsigned char one[4] = {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
      id = TextureCache::upload(1, 1, one);
    }
  } else {
    Debug::logWarning("viewer: sprite '" + printable(sprite) + "' is not a picture under assets/; drawn plain");
  }
  sprites_.emplace(sprite, id);
  return id;
}

}  // namespace tri::viewer
