/*
 * Answers ray and overlap queries against the Bullet world of a scene. The static Physics
 * functions look up the current scene's PhysicsWorld and forward to its method of the same name.
 * There the casting queries let startRay check the ray and sync the world, then cast with a
 * RayCallback that filters hits and keeps the closest one or a list. Queries about chosen bodies
 * go through castRayAtBodies with that same callback, so the best hit and the limit it sets carry
 * over from one cast to the next, and the order of casts within a query matters.
 */
#include "platform/physics/Physics.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/core/EngineCore.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/Rigidbody.h"

namespace tri {

using physics_detail::BodyData;
using physics_detail::ColliderData;
using physics_detail::toBt;
using physics_detail::toGlm;
namespace pd = physics_detail;

namespace {

// Metres. Longer distances are cut to this, so a maxDistance of infinity still gives a ray with a
// finite end.
constexpr float kMaxRayLength = 1e5f;

bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A layer outside 0-31 matches no mask, which also keeps the shift defined. The mask is shifted as
// unsigned because masks such as ~(1 << 2) are negative; that one gives 0 for layer 2 and 1 for
// layer 3.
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

  // Cheap refusal before a shape is tested. Both filter masks must agree, and the layer, held in
  // five bits of the proxy's group from kLayerShift up, must be in layerMask. A proxy flagged
  // kLayerPerChild has no single layer to test, so it passes and addSingleResult decides child by
  // child.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!(proxy->m_collisionFilterGroup & m_collisionFilterMask) ||
        !(m_collisionFilterGroup & proxy->m_collisionFilterMask))
      return false;
    // The layer as of the last step or placement; hits are checked against the current one.
    return (proxy->m_collisionFilterGroup & pd::kLayerPerChild) ||
           onLayer(layerMask, (proxy->m_collisionFilterGroup >> pd::kLayerShift) & 31);
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    // A hit no nearer than the best so far is dropped before the collider lookup; of two equally
    // near hits the first reported stays. A query for all hits skips this test.
    if (!allHits && r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    // Bullet passes the child of a compound shape in the triangle index; -1 means that no child
    // was named.
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderData* c = world.colliderOf(r.m_collisionObject, child);
    // Returning the limit unchanged refuses the hit without shortening the ray, so a collider
    // behind a skipped one can still be found.
    if (!c || (withoutBodies && c->body) || !onLayer(layerMask, c->layer()) || c->contains(from))
      return m_closestHitFraction;
    btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (normal.length2() > 0) normal.normalize();
    RaycastHit hit;
    hit.point = toGlm(from.lerp(to, r.m_hitFraction));
    hit.normal = toGlm(normal);
    // The fraction runs from 0 at `from` to 1 at `to`: 0.25 on a 40 metre ray is 10 metres.
    hit.distance = r.m_hitFraction * (to - from).length();
    hit.collider = &c->owner;
    hit.rigidbody = c->body ? &c->body->owner : nullptr;
    if (allHits) {
      allHits->push_back(hit);
      // The limit stays where it is, so hits farther along are still reported. m_collisionObject
      // stays unset too, so hasHit() says nothing in this mode; the vector holds the result.
      return m_closestHitFraction;
    }
    best = hit;
    m_closestHitFraction = r.m_hitFraction;
    // hasHit() looks at this pointer, so it has to be set together with `best` for closest() to
    // return the hit.
    m_collisionObject = r.m_collisionObject;
    return r.m_hitFraction;
  }

  PhysicsWorld::Impl& world;
  btVector3 from, to;
  int layerMask;
  std::vector<RaycastHit>* allHits;
  RaycastHit best;
  bool withoutBodies = false;  // colliders with a rigid body are never hits
};

// Works out the ray's ends, or returns false when the ray can hit nothing. The comparisons are
// written negated so that NaN fails them too. The direction's length does not matter: (0, 0, 5)
// with a maxDistance of 10 ends 10 metres along z.
bool rayEnds(const Vector3& origin, const Vector3& direction, float maxDistance, btVector3& from, btVector3& to) {
  if (!finite(origin) || !finite(direction) || !(maxDistance > 0)) return false;
  const float len = glm::length(direction);
  // Finite components can still overflow to an infinite length when squared, so the length is
  // checked as well.
  if (!(len > 1e-12f) || !std::isfinite(len)) return false;
  from = toBt(origin);
  to = toBt(origin + direction / len * std::min(maxDistance, kMaxRayLength));
  return true;
}

// Null without an engine or a loaded scene, which the Physics functions below turn into their
// empty results.
PhysicsWorld* currentWorld() {
  EngineCore* e = EngineCore::tryCurrent();
  if (!e) return nullptr;
  try {
    return PhysicsWorld::find(e->scene());
  } catch (const std::logic_error&) {
    return nullptr;  // no scene loaded
  }
}

// Gathers the colliders that touch the probe, each listed once however many contact points Bullet
// reports for it.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  OverlapCallback(PhysicsWorld::Impl& w, const btCollisionObject* self, int layers, int groups)
      : world(w), probe(self), layerMask(layers) {
    m_collisionFilterGroup = pd::kQuery;
    m_collisionFilterMask = groups;
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    // A positive distance is a gap between the shapes; touching at exactly 0 counts as overlap.
    if (cp.getDistance() > 0) return 0;
    // The probe can arrive as either of the two objects, so the other object and its child index
    // must be taken from the same side.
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

// The bodies' colliders against the ray, in batches, so the ray is set up once for many bodies
// without a list on the heap.
void castRayAtBodies(PhysicsWorld::Impl& world, std::span<Rigidbody* const> bodies, const btVector3& from,
                     const btVector3& to, int layerMask, btCollisionWorld::RayResultCallback& cb) {
  BodyData* batch[32];
  std::size_t n = 0;
  for (Rigidbody* r : bodies) {
    if (!r) continue;
    batch[n++] = &BodyData::of(*r);
    // A full batch is cast at once and the remainder after the loop: 70 bodies go out as 32, 32
    // and 6. All batches share `cb`, so when it keeps the closest hit, a farther one from a later
    // batch is refused.
    if (n == std::size(batch)) {
      world.castRayAt({batch, n}, from, to, layerMask, cb);
      n = 0;
    }
  }
  if (n) world.castRayAt({batch, n}, from, to, layerMask, cb);
}

// What every ray query starts with: the ray's ends, or false when the ray finds nothing by its own
// terms (or there is no world), and a world brought up to date for it.
bool startRay(PhysicsWorld::Impl* world, const Vector3& origin, const Vector3& direction, float maxDistance,
              btVector3& from, btVector3& to) {
  if (!world || !rayEnds(origin, direction, maxDistance, from, to)) return false;
  // Pending changes are applied only once the ray is known to be usable, so a refused ray costs no
  // sync.
  world->sync();
  return true;
}

std::optional<RaycastHit> closest(const RayCallback& cb) {
  if (!cb.hasHit()) return std::nullopt;
  return cb.best;
}

}  // namespace

// The body comes first, so a hit on a child collider reports the object that carries the
// Rigidbody. A hit with neither pointer set goes to throwMissingReference.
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
  if (!startRay(impl_.get(), origin, direction, maxDistance, from, to)) return std::nullopt;
  RayCallback cb(*impl_, from, to, layerMask, impl_->queryMask(triggers), nullptr);
  impl_->castRay(from, to, layerMask, cb);
  return closest(cb);
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                                 int layerMask, QueryTriggers triggers) {
  std::vector<RaycastHit> hits;
  btVector3 from, to;
  if (!startRay(impl_.get(), origin, direction, maxDistance, from, to)) return hits;
  RayCallback cb(*impl_, from, to, layerMask, impl_->queryMask(triggers), &hits);
  impl_->castRay(from, to, layerMask, cb);
  // Bullet reports hits in the order it visits objects, not by distance. Hits at equal distance
  // end up in no particular order.
  std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return hits;
}

std::optional<RaycastHit> PhysicsWorld::raycastWithoutBodies(const Vector3& origin, const Vector3& direction,
                                                            float maxDistance, int layerMask, QueryTriggers triggers,
                                                            std::span<Rigidbody* const> butThese) {
  btVector3 from, to;
  if (!startRay(impl_.get(), origin, direction, maxDistance, from, to)) return std::nullopt;
  RayCallback cb(*impl_, from, to, layerMask, impl_->queryMask(triggers), nullptr);
  // The named bodies first: walked with their hit as the limit, the world costs less.
  castRayAtBodies(*impl_, butThese, from, to, layerMask, cb);
  // Set only after the cast at `butThese`, because it refuses every collider that has a body,
  // theirs included. Their best hit stays in `cb`, so the world's hit replaces it only when
  // nearer.
  cb.withoutBodies = true;
  impl_->castRay(from, to, layerMask, cb, true);
  return closest(cb);
}

std::optional<RaycastHit> PhysicsWorld::raycastBodies(std::span<Rigidbody* const> bodies, const Vector3& origin,
                                                     const Vector3& direction, float maxDistance, int layerMask,
                                                     QueryTriggers triggers) {
  btVector3 from, to;
  // An empty list is answered before startRay, and so without a sync.
  if (bodies.empty() || !startRay(impl_.get(), origin, direction, maxDistance, from, to)) return std::nullopt;
  RayCallback cb(*impl_, from, to, layerMask, impl_->queryMask(triggers), nullptr);
  castRayAtBodies(*impl_, bodies, from, to, layerMask, cb);
  return closest(cb);
}

// Two passes with one callback: the first finds the closest hit on `bodies`, the second looks for
// anything else up to a little beyond it. The second pass is only a yes or no, so its own hit is
// never returned.
std::optional<RaycastHit> PhysicsWorld::raycastBodiesUnblocked(std::span<Rigidbody* const> bodies,
                                                              std::span<Rigidbody* const> butThese,
                                                              const Vector3& origin, const Vector3& direction,
                                                              float maxDistance, float slack, int layerMask,
                                                              QueryTriggers triggers) {
  btVector3 from, to;
  if (bodies.empty() || !startRay(impl_.get(), origin, direction, maxDistance, from, to)) return std::nullopt;
  RayCallback cb(*impl_, from, to, layerMask, impl_->queryMask(triggers), nullptr);
  castRayAtBodies(*impl_, bodies, from, to, layerMask, cb);
  if (!cb.hasHit()) return std::nullopt;
  // Copied now, because the second pass may overwrite cb.best.
  const RaycastHit onThem = cb.best;
  // The rest of the world on the same ray, as far as the hit and the slack: any hit there answers.
  const btScalar length = (to - from).length();
  // The slack counts both as a share of the distance and as metres: a hit at 10 metres with slack
  // 0.01 gives 10 × 1.01 + 0.01 = 10.11 metres, which on a 50 metre ray is the fraction 0.2022. A
  // reach beyond the ray's end is cut to the whole ray.
  const btScalar reach = onThem.distance * (1 + slack) + slack;
  cb.m_closestHitFraction = reach < length ? reach / length : btScalar(1);
  // Makes hasHit() false again; otherwise the hit on `bodies` itself would count as the obstacle.
  cb.m_collisionObject = nullptr;
  castRayAtBodies(*impl_, butThese, from, to, layerMask, cb);
  cb.withoutBodies = true;
  impl_->castRay(from, to, layerMask, cb, true);
  if (cb.hasHit()) return std::nullopt;
  return onThem;
}

// A coarse test by bounds: false rules a hit out, while true only means that one is possible,
// since the bounds are larger than the shapes and no ray is cast.
bool PhysicsWorld::raycastCanHit(const Rigidbody& body, const Vector3& origin, float reach, int layerMask,
                                 QueryTriggers triggers) {
  // A body that belongs to no world or to another one cannot be hit here. A reach of 0 is allowed;
  // NaN is refused.
  if (!impl_ || !body.data_ || body.data_->world != impl_.get() || !finite(origin) || !(reach >= 0)) return false;
  impl_->sync();
  const BodyData& b = *body.data_;
  const btVector3 o = toBt(origin);
  // Within reach of its Bullet object's bounds, which hold every collider it reports as hit.
  auto near = [&](const btCollisionObject* object) {
    if (!object) return false;
    btVector3 lo, hi;
    object->getCollisionShape()->getAabb(object->getWorldTransform(), lo, hi);
    // For each axis, how far the origin lies outside the bounds, 0 when between them. With bounds
    // from 2 to 4 and the origin at 0 this is max(2, -4, 0) = 2. Comparing squares then avoids a
    // root.
    const btVector3 out(std::max({lo.x() - o.x(), o.x() - hi.x(), btScalar(0)}),
                        std::max({lo.y() - o.y(), o.y() - hi.y(), btScalar(0)}),
                        std::max({lo.z() - o.z(), o.z() - hi.z(), btScalar(0)}));
    return out.length2() <= btScalar(reach) * btScalar(reach);
  };
  // The layers first: most bodies a caller drops (bullets on "Ignore Raycast") fail there, before any
  // bounds. A collider that holds the origin is never hit by a ray from it (a player's own body
  // around its eye).
  auto open = [&](const ColliderData* c) { return onLayer(layerMask, c->layer()) && !c->contains(o); };
  // The solid colliders share the body's one Bullet object, so one open collider is enough to test
  // the bounds of them all. Each trigger has an object of its own and is tested by itself below.
  if (b.inWorld && std::any_of(b.solids.begin(), b.solids.end(), open) && near(b.rb.get())) return true;
  if (impl_->queryMask(triggers) & pd::kBodyTrigger)
    for (const ColliderData* c : b.triggers)
      if (open(c) && near(c->object.get())) return true;
  return false;
}

std::vector<Collider*> PhysicsWorld::overlapSphere(const Vector3& centre, float radius, int layerMask,
                                                   QueryTriggers triggers) {
  // A radius that is zero, negative, NaN or infinite finds nothing, as does a centre that is not
  // finite.
  if (!impl_ || !finite(centre) || !(radius > 0) || !std::isfinite(radius)) return {};
  impl_->sync();
  btSphereShape shape(radius);
  // The probe is never added to the world; it and its shape live on the stack just for the contact
  // test.
  btCollisionObject probe;
  probe.setCollisionShape(&shape);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(centre)));
  // contactTest picks its candidates by their broadphase bounds, so these must be current before
  // it runs, and sync() must come first.
  impl_->flushBounds();
  OverlapCallback cb(*impl_, &probe, layerMask, impl_->queryMask(triggers));
  impl_->world.contactTest(&probe, cb);
  // `found` is a member of a local object, so without the move the return would copy the vector.
  return std::move(cb.found);
}

std::optional<RaycastHit> Physics::raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                           int layerMask, QueryTriggers triggers) {
  PhysicsWorld* w = currentWorld();
  // Without a world the answer is the same nullopt as for a miss, so callers need no separate
  // check for a loaded scene.
  return w ? w->raycast(origin, direction, maxDistance, layerMask, triggers) : std::nullopt;
}

std::optional<RaycastHit> Physics::raycastWithoutBodies(const Vector3& origin, const Vector3& direction,
                                                       float maxDistance, int layerMask, QueryTriggers triggers,
                                                       std::span<Rigidbody* const> butThese) {
  PhysicsWorld* w = currentWorld();
  return w ? w->raycastWithoutBodies(origin, direction, maxDistance, layerMask, triggers, butThese) : std::nullopt;
}

std::optional<RaycastHit> Physics::raycastBodies(std::span<Rigidbody* const> bodies, const Vector3& origin,
                                                const Vector3& direction, float maxDistance, int layerMask,
                                                QueryTriggers triggers) {
  PhysicsWorld* w = currentWorld();
  return w ? w->raycastBodies(bodies, origin, direction, maxDistance, layerMask, triggers) : std::nullopt;
}

std::optional<RaycastHit> Physics::raycastBodiesUnblocked(std::span<Rigidbody* const> bodies,
                                                         std::span<Rigidbody* const> butThese, const Vector3& origin,
                                                         const Vector3& direction, float maxDistance, float slack,
                                                         int layerMask, QueryTriggers triggers) {
  PhysicsWorld* w = currentWorld();
  return w ? w->raycastBodiesUnblocked(bodies, butThese, origin, direction, maxDistance, slack, layerMask, triggers)
           : std::nullopt;
}

bool Physics::raycastCanHit(const Rigidbody& body, const Vector3& origin, float reach, int layerMask,
                            QueryTriggers triggers) {
  PhysicsWorld* w = currentWorld();
  // Without a world this is false before `body` is looked at.
  return w && w->raycastCanHit(body, origin, reach, layerMask, triggers);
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
