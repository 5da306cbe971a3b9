#include "platform/core/Math.h"

#include <cmath>

namespace tri::math {

Quaternion angleAxis(float degrees, const Vector3& axis) {
  float len = glm::length(axis);
  if (!(len > 0) || !std::isfinite(len)) return kIdentity;
  return glm::angleAxis(degrees * kDegToRad, axis / len);
}

Quaternion euler(const Vector3& d) {
  return angleAxis(d.y, {0, 1, 0}) * angleAxis(d.x, {1, 0, 0}) * angleAxis(d.z, {0, 0, 1});
}

float wrap360(float degrees) {
  if (!std::isfinite(degrees)) return 0;
  float r = std::fmod(degrees, 360.0f);
  if (r < 0) r += 360.0f;
  // fmod of a tiny negative number plus 360 rounds to 360 itself.
  if (r >= 360.0f) r = 0;
  return r;
}

Vector3 eulerAngles(const Quaternion& q) {
  // For R = Ry * Rx * Rz: R[1][2] = -sin x, R[0][2] = cos x sin y, R[2][2] = cos x cos y,
  // R[1][0] = cos x sin z, R[1][1] = cos x cos z (row, column).
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  auto at = [&](int row, int col) { return m[col][row]; };
  float sx = -at(1, 2);
  float x, y, z;
  if (std::abs(sx) > 0.99999f) {
    x = sx > 0 ? 90.0f : -90.0f;
    z = 0;
    y = std::atan2(-at(2, 0), at(0, 0)) * kRadToDeg;
  } else {
    x = std::asin(glm::clamp(sx, -1.0f, 1.0f)) * kRadToDeg;
    y = std::atan2(at(0, 2), at(2, 2)) * kRadToDeg;
    z = std::atan2(at(1, 0), at(1, 1)) * kRadToDeg;
  }
  return {wrap360(x), wrap360(y), wrap360(z)};
}

Quaternion lookRotation(const Vector3& forward, const Vector3& up) {
  float len = glm::length(forward);
  if (!(len > 1e-9f)) return kIdentity;
  Vector3 f = forward / len;
  Vector3 u = up;
  Vector3 r = glm::cross(u, f);
  if (glm::length(r) < 1e-6f) {
    // Looking along the up vector: any right axis will do, pick a stable one.
    u = std::abs(f.z) < 0.9f ? Vector3(0, 0, 1) : Vector3(1, 0, 0);
    r = glm::cross(u, f);
  }
  r = glm::normalize(r);
  u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: x, y, z axes
  return glm::normalize(glm::quat_cast(m));
}

float angle(const Quaternion& a, const Quaternion& b) {
  float d = std::abs(glm::dot(glm::normalize(a), glm::normalize(b)));
  return 2.0f * std::acos(glm::min(d, 1.0f)) * kRadToDeg;
}

bool isUnitQuaternion(const Quaternion& q, float tolerance) {
  if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w)) return false;
  return std::abs(glm::length(q) - 1.0f) <= tolerance;
}

}  // namespace tri::math
