#pragma once
// World conventions: metres, seconds and degrees in every API; x right, y up, z forward.
// Euler angles (x, y, z) in degrees compose as q = Ry * Rx * Rz (roll first, then pitch, then yaw),
// each a right-hand rotation about its axis, so positive yaw turns +z toward +x and positive pitch
// tilts +z downward.
#ifndef GLM_FORCE_XYZW_ONLY
#define GLM_FORCE_XYZW_ONLY
#endif
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace tri {

using Vector3 = glm::vec3;
using Quaternion = glm::quat;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

namespace math {
inline constexpr float kDegToRad = 0.017453292519943295f;
inline constexpr float kRadToDeg = 57.29577951308232f;

// Rotation from Euler angles in degrees, composed as Ry * Rx * Rz.
Quaternion euler(const Vector3& degrees);
inline Quaternion euler(float x, float y, float z) { return euler(Vector3(x, y, z)); }
// Euler angles in degrees of `q`, each in [0, 360); inverse of euler() up to equivalent angles.
Vector3 eulerAngles(const Quaternion& q);
// Rotation of `degrees` about `axis` (any length > 0), right-hand rule.
Quaternion angleAxis(float degrees, const Vector3& axis);
// Rotation whose +z is `forward` and whose +y is as close to `up` as possible; identity for a zero forward.
Quaternion lookRotation(const Vector3& forward, const Vector3& up = Vector3(0, 1, 0));
// Wraps any angle in degrees into [0, 360).
float wrap360(float degrees);
// Angle in degrees between two rotations.
float angle(const Quaternion& a, const Quaternion& b);
// True when every component is finite and the quaternion's length is 1 within `tolerance`.
bool isUnitQuaternion(const Quaternion& q, float tolerance = 1e-3f);
inline const Quaternion kIdentity(1, 0, 0, 0);
}  // namespace math

}  // namespace tri
