#pragma once
// Keeps a camera out of walls: the player's cameras pull in along the line from what they watch to
// where they want to stand when static scenery lies in between. Only static colliders count, so an
// enemy or a bullet passing the camera does not make it jump.
#include "platform/core/Math.h"

namespace tri::camera_clearance {

// The point on the way from `from` to `to` that stays `margin` metres short of the first static
// collider the straight line meets; `to` itself when nothing is in the way (or margin < 0). A
// collider that `from` lies inside does not count.
Vector3 reach(const Vector3& from, const Vector3& to, float margin);

}  // namespace tri::camera_clearance
