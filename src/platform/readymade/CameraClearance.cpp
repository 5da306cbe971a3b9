#include "platform/readymade/CameraClearance.h"

#include <algorithm>

#include "platform/physics/Physics.h"

namespace tri::camera_clearance {

Vector3 reach(const Vector3& from, const Vector3& to, float margin) {
  if (margin < 0) return to;
  const Vector3 way = to - from;
  const float length = glm::length(way);
  if (!(length > 1e-4f)) return to;
  // The margin also reaches past the wanted spot: a camera right against a wall sees through it.
  for (const RaycastHit& hit : Physics::raycastAll(from, way, length + margin)) {
    if (hit.rigidbody) continue;
    const float keep = std::clamp(hit.distance - margin, 0.0f, length);
    return from + way / length * keep;
  }
  return to;
}

}  // namespace tri::camera_clearance
