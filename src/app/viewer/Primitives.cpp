#include "app/viewer/Primitives.h"

#include <cmath>

namespace tri::viewer {

namespace {

constexpr float kPi = 3.14159265358979f;

// A square face seen from outside with `right` and `up` as a viewer there sees them (half extents).
// In this left-handed world the outward normal is -cross(right, up); the image's top row is at the top
// and its left column at the left, so pictures read the right way round on every face.
void quad(MeshData& m, glm::vec3 centre, glm::vec3 right, glm::vec3 up, float tiles = 1) {
  glm::vec3 n = -glm::normalize(glm::cross(right, up));
  auto base = static_cast<std::uint32_t>(m.vertices.size());
  m.vertices.push_back({centre - right - up, n, {0, tiles}});
  m.vertices.push_back({centre - right + up, n, {0, 0}});
  m.vertices.push_back({centre + right + up, n, {tiles, 0}});
  m.vertices.push_back({centre + right - up, n, {tiles, tiles}});
  for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}

MeshData box() {
  MeshData m;
  const float h = 0.5f;
  quad(m, {h, 0, 0}, {0, 0, h}, {0, h, 0});
  quad(m, {-h, 0, 0}, {0, 0, -h}, {0, h, 0});
  quad(m, {0, 0, h}, {-h, 0, 0}, {0, h, 0});
  quad(m, {0, 0, -h}, {h, 0, 0}, {0, h, 0});
  quad(m, {0, h, 0}, {h, 0, 0}, {0, 0, h});
  quad(m, {0, -h, 0}, {-h, 0, 0}, {0, 0, h});
  return m;
}

// A body of revolution about y: `ring(i)` gives radius and height of ring i of `rings` + 1 (top to
// bottom) and its normal's (radial, vertical) parts.
template <class Ring>
MeshData revolve(int rings, int segments, Ring ring) {
  MeshData m;
  for (int i = 0; i <= rings; ++i) {
    auto [radius, y, nr, ny] = ring(i);
    for (int j = 0; j <= segments; ++j) {
      float a = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments);
      float c = std::cos(a), s = std::sin(a);
      glm::vec3 n(nr * c, ny, nr * s);
      float len = glm::length(n);
      m.vertices.push_back(
          {{radius * c, y, radius * s},
           len > 0 ? n / len : glm::vec3(0, ny >= 0 ? 1 : -1, 0),
           {static_cast<float>(j) / static_cast<float>(segments), static_cast<float>(i) / static_cast<float>(rings)}});
    }
  }
  auto row = static_cast<std::uint32_t>(segments + 1);
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      std::uint32_t a = static_cast<std::uint32_t>(i) * row + static_cast<std::uint32_t>(j);
      std::uint32_t b = a + row;
      // Rings run top to bottom and segments turn from +x toward +z: (a, a+1, b) faces outward.
      for (std::uint32_t k : {a, a + 1, b, a + 1, b + 1, b}) m.indices.push_back(k);
    }
  return m;
}

struct RingPoint {
  float radius, y, nr, ny;
};

MeshData sphere() {
  const int rings = 12;
  return revolve(rings, 20, [&](int i) {
    float t = kPi * static_cast<float>(i) / rings;
    return RingPoint{0.5f * std::sin(t), 0.5f * std::cos(t), std::sin(t), std::cos(t)};
  });
}

MeshData capsule() {
  // Two hemispheres of radius 0.5 whose centres are 1 m apart: 2 m tall in all.
  const int half = 6;
  return revolve(2 * half + 1, 20, [&](int i) {
    bool top = i <= half;
    int k = top ? i : i - 1;
    float t = kPi * static_cast<float>(k) / (2 * half);
    float centre = top ? 0.5f : -0.5f;
    return RingPoint{0.5f * std::sin(t), centre + 0.5f * std::cos(t), std::sin(t), std::cos(t)};
  });
}

MeshData cylinder() {
  MeshData m = revolve(1, 20, [](int i) { return RingPoint{0.5f, i == 0 ? 1.0f : -1.0f, 1, 0}; });
  for (float y : {1.0f, -1.0f}) {
    auto centre = static_cast<std::uint32_t>(m.vertices.size());
    glm::vec3 n(0, y, 0);
    m.vertices.push_back({{0, y, 0}, n, {0.5f, 0.5f}});
    const int segments = 20;
    for (int j = 0; j <= segments; ++j) {
      float a = 2.0f * kPi * static_cast<float>(j) / segments;
      m.vertices.push_back(
          {{0.5f * std::cos(a), y, 0.5f * std::sin(a)}, n, {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)}});
    }
    for (int j = 0; j < segments; ++j) {
      std::uint32_t a = centre + 1 + static_cast<std::uint32_t>(j);
      if (y > 0) {
        for (std::uint32_t k : {centre, a + 1, a}) m.indices.push_back(k);
      } else {
        for (std::uint32_t k : {centre, a, a + 1}) m.indices.push_back(k);
      }
    }
  }
  return m;
}

MeshData plane() {
  MeshData m;
  // The texture repeats once per metre rather than stretching over the whole plane.
  quad(m, {0, 0, 0}, {5, 0, 0}, {0, 0, 5}, 10);
  return m;
}

}  // namespace

MeshData buildPrimitive(PrimitiveShape shape) {
  switch (shape) {
    case PrimitiveShape::Box:
      return box();
    case PrimitiveShape::Sphere:
      return sphere();
    case PrimitiveShape::Capsule:
      return capsule();
    case PrimitiveShape::Cylinder:
      return cylinder();
    case PrimitiveShape::Plane:
      return plane();
  }
  return box();
}

}  // namespace tri::viewer
