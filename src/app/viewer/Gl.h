#pragma once
// OpenGL helpers of the window: shader programs and the textures of the engine's Texture assets.
// Everything here needs a current OpenGL 3.3 core or OpenGL ES 3.0 context (the calls are those both
// have); the host's GlApi.h declares them (libepoxy on the desktop, OpenGL ES 3 in the browser).
#include "GlApi.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Math.h"

namespace tri {
class Texture;
}

namespace tri::viewer {

// The first line of a shader in the current context's dialect: "#version 330 core", or "#version 300 es"
// in an OpenGL ES context.
const char* glslVersionLine();

// Whether `glRenderer` (the context's GL_RENDERER) names a renderer that runs on the CPU (Mesa's
// llvmpipe and softpipe, SwiftShader), where every pixel shaded is paid for by the processor.
bool isSoftwareRenderer(const std::string& glRenderer);
// The same for the current context.
bool softwareContext();

// Compiles and links a vertex + fragment program; throws std::runtime_error with the driver's log.
// Sources are written as GLSL 3.30 core; in an OpenGL ES context their version line becomes GLSL ES 3.00
// with high precision defaults.
GLuint buildProgram(const char* vertexSource, const char* fragmentSource, const char* label);

// RGBA pixels of an image file (PNG, PPM, ...); empty when it cannot be read.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;
};
Pixels loadPixels(const std::string& file);

// One OpenGL texture per engine Texture, made on first use: the file's pixels for images, a 1x1 of
// the placeholder colour for placeholder descriptions, and a white 1x1 for none. Textures live as long
// as the cache (the engine's asset cache holds its Textures for the engine's life, so keys stay valid).
class TextureCache {
 public:
  // `srgb`: the images are colours as seen (scene textures), sampled back in linear light.
  explicit TextureCache(bool srgb = false);
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  GLuint get(const std::shared_ptr<const Texture>& texture);
  GLuint white() const { return white_; }
  // Uploads RGBA pixels as a linear-filtered, repeating texture (mipmapped).
  static GLuint upload(int width, int height, const unsigned char* rgba, bool srgb = false);
  // The texture of an encoded image (PNG, JPEG) in memory, kept under `key` for the cache's life;
  // white when it does not decode.
  GLuint encoded(const void* key, const unsigned char* bytes, std::size_t size);

 private:
  bool srgb_ = false;
  GLuint white_ = 0;
  std::unordered_map<const void*, GLuint> encoded_;
  std::unordered_map<const Texture*, std::pair<std::shared_ptr<const Texture>, GLuint>> textures_;
};

}  // namespace tri::viewer
