#pragma once
// Small angle helpers shared by the ready-made cameras and movers.
#include <cmath>

#include "platform/core/Math.h"

namespace tri::camera_math {

// Degrees in (-180, 180].
inline float wrap180(float degrees) {
  float a = math::wrap360(degrees);
  return a > 180 ? a - 360 : a;
}

// Moves `from` toward `to` by the fraction `t` (0..1) along the shorter way round; degrees.
inline float lerpAngle(float from, float to, float t) { return from + wrap180(to - from) * t; }

// Compass heading of a direction in degrees (0 along +z, 90 along +x); `fallback` for a vertical one.
inline float heading(const Vector3& direction, float fallback) {
  if (std::abs(direction.x) < 1e-6f && std::abs(direction.z) < 1e-6f) return fallback;
  return std::atan2(direction.x, direction.z) * math::kRadToDeg;
}

// The rotation of an orbit at yaw and pitch (degrees; positive pitch looks down).
inline Quaternion orbitRotation(float pitch, float yaw) { return math::euler(pitch, yaw, 0); }

}  // namespace tri::camera_math
