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
  // Bodies never hold the camera back, so the crowd of them is left out of the ray.
  const auto hit = Physics::raycastWithoutBodies(from, way, length + margin);
  if (!hit) return to;
  const float keep = std::clamp(hit->distance - margin, 0.0f, length);
  return from + way / length * keep;
}

}  // namespace tri::camera_clearance
