// What the navigation mesh is built from: every enabled, solid, static collider of the scene.
// Walkable box colliders give ground (their upward faces), other boxes are obstacles; spheres
// and capsules only block, by their bounding boxes. Colliders of rigid bodies, triggers and an
// agent's own colliders are left out, as they move or do not stand in the way.
#include <algorithm>

#include "platform/nav/NavInternal.h"
#include "platform/physics/Collider.h"

namespace tri {

using namespace nav_detail;

nav::Geometry NavigationWorld::Impl::gather() const {
  nav::Geometry g;
  auto excluded = [](const Collider& c) {
    // An agent's own colliders move with it; leaving them in would punch a hole where it stands.
    return !c.enabled() || c.isTrigger || c.attachedRigidbody() || c.gameObject().getComponentInParent<NavMeshAgent>();
  };
  for (BoxCollider* c : scene.findAll<BoxCollider>()) {
    if (excluded(*c)) continue;
    const Transform& t = c->transform();
    nav::WorldBox b;
    b.center = t.transformPoint(c->center);
    b.rotation = t.rotation();
    b.halfExtents = glm::abs(c->size * t.worldScale()) * 0.5f;
    (c->walkable ? g.ground : g.obstacles).push_back(b);
  }
  // Round shapes only block: their bounding boxes are cleared.
  for (SphereCollider* c : scene.findAll<SphereCollider>()) {
    if (excluded(*c)) continue;
    const Transform& t = c->transform();
    Vector3 s = glm::abs(t.worldScale());
    nav::WorldBox b;
    b.center = t.transformPoint(c->center);
    b.halfExtents = Vector3(std::abs(c->radius) * std::max({s.x, s.y, s.z}));
    g.obstacles.push_back(b);
  }
  for (CapsuleCollider* c : scene.findAll<CapsuleCollider>()) {
    if (excluded(*c)) continue;
    const Transform& t = c->transform();
    Vector3 half(std::abs(c->radius));
    const int axis = std::clamp(c->direction, 0, 2);
    half[axis] = std::max(half[axis], std::abs(c->height) * 0.5f);
    nav::WorldBox b;
    b.center = t.transformPoint(c->center);
    b.rotation = t.rotation();
    b.halfExtents = half * glm::abs(t.worldScale());
    g.obstacles.push_back(b);
  }
  return g;
}

}  // namespace tri
