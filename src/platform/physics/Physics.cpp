#include "platform/physics/Physics.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/core/EngineCore.h"
#include "platform/physics/PhysicsInternal.h"

namespace tri {

using physics_detail::ColliderData;
using physics_detail::toBt;
using physics_detail::toGlm;
namespace pd = physics_detail;

namespace {

constexpr float kMaxRayLength = 1e5f;

bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool onLayer(int layerMask, int layer) {
  return layer >= 0 && layer < 32 && ((static_cast<unsigned>(layerMask) >> layer) & 1u) != 0;
}

// Ray callback that applies the engine's rules on top of Bullet's: the layer mask, and no hit on a
// collider that contains the ray's origin. Keeps the closest hit, or all of them.
struct RayCallback : btCollisionWorld::RayResultCallback {
  RayCallback(PhysicsWorld::Impl& w, const btVector3& f, const btVector3& t, int layers, int groups,
              std::vector<RaycastHit>* all)
      : world(w), from(f), to(t), layerMask(layers), allHits(all) {
    m_collisionFilterGroup = pd::kQuery;
    m_collisionFilterMask = groups;
  }

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!(proxy->m_collisionFilterGroup & m_collisionFilterMask) ||
        !(m_collisionFilterGroup & proxy->m_collisionFilterMask))
      return false;
    // The layer as of the last step or placement; hits are checked against the current one.
    return (proxy->m_collisionFilterGroup & pd::kLayerPerChild) ||
           onLayer(layerMask, (proxy->m_collisionFilterGroup >> pd::kLayerShift) & 31);
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    if (!allHits && r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderData* c = world.colliderOf(r.m_collisionObject, child);
    if (!c || !onLayer(layerMask, c->layer()) || c->contains(from)) return m_closestHitFraction;
    btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (normal.length2() > 0) normal.normalize();
    RaycastHit hit;
    hit.point = toGlm(from.lerp(to, r.m_hitFraction));
    hit.normal = toGlm(normal);
    hit.distance = r.m_hitFraction * (to - from).length();
    hit.collider = &c->owner;
    hit.rigidbody = c->body ? &c->body->owner : nullptr;
    if (allHits) {
      allHits->push_back(hit);
      return m_closestHitFraction;
    }
    best = hit;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    return r.m_hitFraction;
  }

  PhysicsWorld::Impl& world;
  btVector3 from, to;
  int layerMask;
  std::vector<RaycastHit>* allHits;
  RaycastHit best;
};

bool rayEnds(const Vector3& origin, const Vector3& direction, float maxDistance, btVector3& from, btVector3& to) {
  if (!finite(origin) || !finite(direction) || !(maxDistance > 0)) return false;
  const float len = glm::length(direction);
  if (!(len > 1e-12f) || !std::isfinite(len)) return false;
  from = toBt(origin);
  to = toBt(origin + direction / len * std::min(maxDistance, kMaxRayLength));
  return true;
}

PhysicsWorld* currentWorld() {
  EngineCore* e = EngineCore::tryCurrent();
  if (!e) return nullptr;
  try {
    return PhysicsWorld::find(e->scene());
  } catch (const std::logic_error&) {
    return nullptr;  // no scene loaded
  }
}

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  OverlapCallback(PhysicsWorld::Impl& w, const btCollisionObject* self, int layers, int groups)
      : world(w), probe(self), layerMask(layers) {
    m_collisionFilterGroup = pd::kQuery;
    m_collisionFilterMask = groups;
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    if (cp.getDistance() > 0) return 0;
    const bool firstIsProbe = w0->getCollisionObject() == probe;
    const btCollisionObject* other = firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject();
    ColliderData* c = world.colliderOf(other, firstIsProbe ? index1 : index0);
    if (c && onLayer(layerMask, c->layer()) && std::find(found.begin(), found.end(), &c->owner) == found.end())
      found.push_back(&c->owner);
    return 0;
  }
  PhysicsWorld::Impl& world;
  const btCollisionObject* probe;
  int layerMask;
  std::vector<Collider*> found;
};

}  // namespace

GameObject& RaycastHit::object() const {
  if (rigidbody) return rigidbody->gameObject();
  if (!collider) throwMissingReference("ray cast hit without a collider");
  return collider->gameObject();
}

GameObject& Collision::gameObject() const {
  if (rigidbody) return rigidbody->gameObject();
  if (!collider) throwMissingReference("collision without a collider");
  return collider->gameObject();
}

std::optional<RaycastHit> PhysicsWorld::raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                                int layerMask, QueryTriggers triggers) {
  btVector3 from, to;
  if (!impl_ || !rayEnds(origin, direction, maxDistance, from, to)) return std::nullopt;
  impl_->sync();
  RayCallback cb(*impl_, from, to, layerMask, impl_->queryMask(triggers), nullptr);
  impl_->castRay(from, to, layerMask, cb);
  if (!cb.hasHit()) return std::nullopt;
  return cb.best;
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                                 int layerMask, QueryTriggers triggers) {
  std::vector<RaycastHit> hits;
  btVector3 from, to;
  if (!impl_ || !rayEnds(origin, direction, maxDistance, from, to)) return hits;
  impl_->sync();
  RayCallback cb(*impl_, from, to, layerMask, impl_->queryMask(triggers), &hits);
  impl_->castRay(from, to, layerMask, cb);
  std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return hits;
}

std::vector<Collider*> PhysicsWorld::overlapSphere(const Vector3& centre, float radius, int layerMask,
                                                   QueryTriggers triggers) {
  if (!impl_ || !finite(centre) || !(radius > 0) || !std::isfinite(radius)) return {};
  impl_->sync();
  btSphereShape shape(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&shape);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(centre)));
  impl_->flushBounds();
  OverlapCallback cb(*impl_, &probe, layerMask, impl_->queryMask(triggers));
  impl_->world.contactTest(&probe, cb);
  return std::move(cb.found);
}

std::optional<RaycastHit> Physics::raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                           int layerMask, QueryTriggers triggers) {
  PhysicsWorld* w = currentWorld();
  return w ? w->raycast(origin, direction, maxDistance, layerMask, triggers) : std::nullopt;
}

std::vector<RaycastHit> Physics::raycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            int layerMask, QueryTriggers triggers) {
  PhysicsWorld* w = currentWorld();
  return w ? w->raycastAll(origin, direction, maxDistance, layerMask, triggers) : std::vector<RaycastHit>{};
}

std::vector<Collider*> Physics::overlapSphere(const Vector3& centre, float radius, int layerMask,
                                              QueryTriggers triggers) {
  PhysicsWorld* w = currentWorld();
  return w ? w->overlapSphere(centre, radius, layerMask, triggers) : std::vector<Collider*>{};
}

Vector3 Physics::gravity() { return Vector3(0, -9.81f, 0); }

}  // namespace tri
