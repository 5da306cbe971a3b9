#pragma once
// Reading back what a window test drew: whether there is a display to draw on, the colour of one
// pixel of a picture read from the window, and where a world point lands in it.
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

namespace tri::test {

// Window tests skip without one; scripts/with-display.sh gives them Xvfb.
inline bool haveDisplay() {
  const char* d = std::getenv("DISPLAY");
  return d && *d;
}

struct Pixel {
  int r = 0, g = 0, b = 0;
  int sum() const { return r + g + b; }
};

// Column x, row y (top row first) of an RGBA picture `width` pixels wide, as readPixels returns it.
inline Pixel pixelAt(const std::vector<unsigned char>& rgba, int width, int x, int y) {
  const unsigned char* p = rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4;
  return {p[0], p[1], p[2]};
}

// The pixel (column, row from the top) where `world` lands through `viewProjection` in a picture of
// that size; nothing when it falls behind the camera or off the picture.
inline std::optional<glm::ivec2> screenPoint(const glm::mat4& viewProjection, glm::vec3 world, int width,
                                             int height) {
  glm::vec4 c = viewProjection * glm::vec4(world, 1.0f);
  int x = static_cast<int>((c.x / c.w * 0.5f + 0.5f) * static_cast<float>(width));
  int y = static_cast<int>((0.5f - c.y / c.w * 0.5f) * static_cast<float>(height));
  if (c.w <= 0 || x < 0 || y < 0 || x >= width || y >= height) return std::nullopt;
  return glm::ivec2(x, y);
}

}  // namespace tri::test
