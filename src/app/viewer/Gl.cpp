/*
 * Turns shader sources and images into OpenGL objects for the current context. buildProgram sends
 * both stages through one compile helper, which adapts the version line for OpenGL ES, and then
 * links them. TextureCache uploads an image when it is first asked for and returns the same
 * texture afterwards. An image that cannot be decoded is cached as the shared white texture, so
 * drawing goes on and the warning is not repeated each frame.
 */
#include "app/viewer/Gl.h"

#include <stb_image.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/core/Log.h"
#include "platform/present/Texture.h"

namespace tri::viewer {

namespace {
// OpenGL ES requires its version string to start with these words; a desktop context starts with
// the number. A null string, as without a context, counts as desktop.
bool esContext() {
  const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return v && std::strncmp(v, "OpenGL ES", 9) == 0;
}

GLuint compile(GLenum kind, const char* source, const char* label) {
  GLuint s = glCreateShader(kind);
  std::string text = source;
  constexpr const char* kCore = "#version 330 core";
  // The source must begin with exactly this version line to be rewritten; other text is compiled
  // as it stands. The precision lines are needed because GLSL ES gives fragment floats and shadow
  // samplers no default precision.
  if (esContext() && text.rfind(kCore, 0) == 0)
    text = std::string("#version 300 es\nprecision highp float;\nprecision highp int;\n"
                       "precision highp sampler2D;\nprecision highp sampler2DShadow;") +
           text.substr(std::strlen(kCore));
  const char* src = text.c_str();
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    // The log is read first, since deleting the shader would lose it.
    glDeleteShader(s);
    throw std::runtime_error(std::string("viewer: shader '") + label + "' does not compile: " + log);
  }
  return s;
}
}  // namespace

bool isSoftwareRenderer(const std::string& glRenderer) {
  std::string name;
  // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
  // char can hold.
  for (char c : glRenderer) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* soft : {"llvmpipe", "softpipe", "swiftshader", "software rasterizer"})
    if (name.find(soft) != std::string::npos) return true;
  return false;
}

bool softwareContext() {
  const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return r && isSoftwareRenderer(r);
}

const char* glslVersionLine() { return esContext() ? "#version 300 es" : "#version 330 core"; }

GLuint buildProgram(const char* vertexSource, const char* fragmentSource, const char* label) {
  GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, label);
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, label);
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Shaders still attached are only marked for deletion here; they go when the program does.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    glDeleteProgram(p);
    throw std::runtime_error(std::string("viewer: shader '") + label + "' does not link: " + log);
  }
  return p;
}

Pixels loadPixels(const std::string& file) {
  Pixels px;
  int channels = 0;
  // The last argument asks for four channels whatever the file holds, so the size below is always
  // width x height x 4: a 2x3 image gives 24 bytes.
  unsigned char* data = stbi_load(file.c_str(), &px.width, &px.height, &channels, 4);
  if (!data) return {};
  px.rgba.assign(data, data + static_cast<std::size_t>(px.width) * static_cast<std::size_t>(px.height) * 4);
  stbi_image_free(data);
  return px;
}

TextureCache::TextureCache(bool srgb) : srgb_(srgb) {
  const unsigned char w[4] = {255, 255, 255, 255};
  // Uploaded without sRGB even in an sRGB cache, as full white is the same value in both
  // encodings.
  white_ = upload(1, 1, w);
}

TextureCache::~TextureCache() {
  // Failed images share white_, so both loops pass over it and it is deleted once, at the end.
  for (auto& kv : textures_)
    if (kv.second.second != white_) glDeleteTextures(1, &kv.second.second);
  for (auto& kv : encoded_)
    if (kv.second != white_) glDeleteTextures(1, &kv.second);
  glDeleteTextures(1, &white_);
}

// Leaves the new texture bound on the active unit and the unpack alignment at 1, so a caller that
// relies on its own binding must bind again.
GLuint TextureCache::upload(int width, int height, const unsigned char* rgba, bool srgb) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  return t;
}

GLuint TextureCache::get(const std::shared_ptr<const Texture>& texture) {
  if (!texture) return white_;
  auto it = textures_.find(texture.get());
  if (it != textures_.end()) return it->second.second;
  GLuint id = 0;
  std::string ext = texture->file().extension().string();
  // A .json file describes a placeholder, not an image, so its colour is uploaded as a single
  // texel. Adding 0.5 rounds to the nearest byte: 0.5 becomes 128.
  if (ext == ".json") {
    Color c = texture->color();
    auto byte = [](float v) { return static_cast<unsigned char>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    const unsigned char px[4] = {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
    id = upload(1, 1, px, srgb_);
  } else {
    Pixels px = loadPixels(texture->file().string());
    if (px.rgba.empty()) {
      // One line per texture, not per frame: the failure is cached as the white texture.
      Debug::logWarning("viewer: texture '" + printable(texture->assetName()) + "' cannot be read; drawn plain");
      id = white_;
    } else {
      id = upload(px.width, px.height, px.rgba.data(), srgb_);
    }
  }
  // The entry keeps the shared_ptr beside the id. While it lives, no other Texture can take the
  // address used as the key.
  textures_.emplace(texture.get(), std::make_pair(texture, id));
  return id;
}

}  // namespace tri::viewer

namespace tri::viewer {

// Only the key is compared, never the bytes: a second image under a used key gets the first one's
// texture. The caller must keep keys distinct for the cache's life.
GLuint TextureCache::encoded(const void* key, const unsigned char* bytes, std::size_t size) {
  if (auto it = encoded_.find(key); it != encoded_.end()) return it->second;
  int w = 0, h = 0, channels = 0;
  // stb_image takes the length as an int, so sizes from 2^30 up are refused before the cast, and
  // an empty image is not decoded at all.
  unsigned char* data = size > 0 && size < (1u << 30)
                            ? stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &channels, 4)
                            : nullptr;
  GLuint id = white_;
  if (data) {
    id = upload(w, h, data, srgb_);
    stbi_image_free(data);
  } else {
    Debug::logWarning("viewer: a model's embedded image does not decode; drawn plain");
  }
  // Failures are stored too, so each key is decoded, and warned about, at most once.
  encoded_.emplace(key, id);
  return id;
}

}  // namespace tri::viewer
