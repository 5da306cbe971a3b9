// The engine's own trees for ray queries, beside Bullet's broadphase. Static colliders live in one
// tree, bodies and body triggers on every layer but 2 ("Ignore Raycast") in another. A ray whose
// layer mask leaves out every layer a body is on walks the static tree alone; one that leaves out
// layer 2 (default rays) walks both; any other walks Bullet's broadphase. So sight rays against the
// static world never meet the moving bodies, and bullet sweeps never meet the crowd of bullets on
// layer 2. Leaves hold the Bullet objects; they are moved where Bullet's objects are moved (a
// little loose for bodies, which move every step), and the trees are kept balanced (the static one
// rebuilt after a change, the body one rotated a little each step). A ray walks a tree nearest
// node first and drops what it would enter beyond the closest hit so far. Boxes are tested by an
// exact slab test, alone or as the children of a compound; other shapes by their bounds, then by
// Bullet's own test. Assumes a leaf's object and proxy stay valid until it is removed, which
// place/unplace and the body rebuild guarantee.
#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "platform/physics/PhysicsInternal.h"

namespace tri {

using physics_detail::BodyData;
using physics_detail::ColliderData;
namespace pd = physics_detail;

void PhysicsWorld::Impl::indexStatic(ColliderData& c) {
  if (!c.object || c.body) return;
  // Layer 2 stays out of the body tree (see indexBodyObject): such a mover keeps its static leaf.
  if (c.moving && c.builtLayer != 2) {
    unindexStatic(c);
    if (!c.bodyLeaf) bodyLayersDirty = true;
    return indexBodyObject(c.object.get(), c.bodyLeaf);
  }
  if (c.bodyLeaf) {
    unindexLeaf(c.bodyLeaf);
    bodyLayersDirty = true;
  }
  btVector3 lo, hi;
  c.object->getCollisionShape()->getAabb(c.object->getWorldTransform(), lo, hi);
  const btDbvtVolume volume = btDbvtVolume::FromMM(lo, hi);
  if (c.staticLeaf)
    staticTree.update(c.staticLeaf, const_cast<btDbvtVolume&>(volume));
  else
    c.staticLeaf = staticTree.insert(volume, c.object.get());
  staticTreeSettled = false;
}

void PhysicsWorld::Impl::indexBodyObject(btCollisionObject* o, btDbvtNode*& leaf) {
  const btBroadphaseProxy* proxy = o ? o->getBroadphaseHandle() : nullptr;
  const int group = proxy ? proxy->m_collisionFilterGroup : 0;
  const bool wanted =
      proxy && proxy->m_collisionFilterMask != 0 && ((group & pd::kLayerPerChild) || pd::layerOfGroup(group) != 2);
  if (!wanted) return unindexLeaf(leaf);
  btVector3 lo, hi;
  o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
  btDbvtVolume volume = btDbvtVolume::FromMM(lo, hi);
  // Some slack, so a body walking a few metres a second is re-sorted only every few frames.
  if (leaf)
    bodyTree.update(leaf, volume, 0.4f);
  else
    leaf = bodyTree.insert(volume, o);
}

void PhysicsWorld::Impl::indexBody(BodyData& b) {
  if (b.inWorld)
    indexBodyObject(b.rb.get(), b.queryLeaf);
  else
    unindexLeaf(b.queryLeaf);
  for (ColliderData* c : b.triggers) indexBodyObject(c->object.get(), c->bodyLeaf);
}

void PhysicsWorld::Impl::unindexLeaf(btDbvtNode*& leaf) {
  if (!leaf) return;
  bodyTree.remove(leaf);
  leaf = nullptr;
}

void PhysicsWorld::Impl::unindexStatic(ColliderData& c) {
  if (!c.staticLeaf) return;
  staticTree.remove(c.staticLeaf);
  c.staticLeaf = nullptr;
  staticTreeSettled = false;
}

void PhysicsWorld::Impl::refreshBodyLayers() {
  if (!bodyLayersDirty) return;
  bodyLayersDirty = false;
  bodySolidLayers = bodyTriggerLayers = 0;
  for (const BodyData* b : bodies) {
    if (b->inWorld) {
      for (const ColliderData* c : b->solids) bodySolidLayers |= 1u << (c->builtLayer & 31);
      if (b->compound) bodySolidLayers |= 1u << (b->owner.gameObject().layer() & 31);
    }
    for (const ColliderData* c : b->triggers) bodyTriggerLayers |= 1u << (c->builtLayer & 31);
  }
  for (const ColliderData* c : colliders)
    if (c->bodyLeaf && !c->body) (c->built.trigger ? bodyTriggerLayers : bodySolidLayers) |= 1u << (c->builtLayer & 31);
}

namespace {

// A ray against a box by its slabs, in the box's frame: the fraction along from→to where the ray
// enters the box and the outward normal there (world space). False when it misses or starts inside
// (rays never hit what they start inside). The same answer Bullet's convex cast gives, without its
// iterations.
bool rayHitsBox(const btBoxShape& box, const btTransform& pose, const btVector3& from, const btVector3& to,
                btScalar& fraction, btVector3& normal) {
  const btVector3 half = box.getHalfExtentsWithMargin();
  const btVector3 f = pose.invXform(from);
  const btVector3 d = pose.invXform(to) - f;
  btScalar enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
  int axis = -1;
  btScalar side = 0;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) < 1e-12f) {
      if (std::abs(f[i]) > half[i]) return false;
      continue;
    }
    btScalar t1 = (-half[i] - f[i]) / d[i], t2 = (half[i] - f[i]) / d[i];
    btScalar s = -1;
    if (t1 > t2) {
      std::swap(t1, t2);
      s = 1;
    }
    if (t1 > enter) {
      enter = t1;
      axis = i;
      side = s;
    }
    leave = std::min(leave, t2);
    if (enter > leave) return false;
  }
  if (axis < 0 || enter < 0 || enter > 1 || leave < 0) return false;
  btVector3 local(0, 0, 0);
  local[axis] = side;
  fraction = enter;
  normal = pose.getBasis() * local;
  return true;
}

bool allBoxes(const btCompoundShape& compound) {
  for (int i = 0; i < compound.getNumChildShapes(); ++i)
    if (compound.getChildShape(i)->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
  return compound.getNumChildShapes() > 0;
}

// Walks a query tree's leaves (Bullet objects) along a ray, testing each one the callback accepts.
struct TreeRayWalk : btDbvt::ICollide {
  TreeRayWalk(const btVector3& f, const btVector3& t, btCollisionWorld::RayResultCallback& c)
      : from(btQuaternion::getIdentity(), f), to(btQuaternion::getIdentity(), t), cb(c) {}
  void Process(const btDbvtNode* leaf) override {
    auto* o = static_cast<btCollisionObject*>(leaf->data);
    if (!cb.needsCollision(o->getBroadphaseHandle())) return;
    const btCollisionShape* shape = o->getCollisionShape();
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
      btScalar fraction;
      btVector3 normal;
      if (rayHitsBox(*static_cast<const btBoxShape*>(shape), o->getWorldTransform(), from.getOrigin(), to.getOrigin(),
                     fraction, normal) &&
          fraction < cb.m_closestHitFraction) {
        btCollisionWorld::LocalRayResult hit(o, nullptr, normal, fraction);
        cb.addSingleResult(hit, true);
      }
      return;
    }
    // A body whose box sits off its origin (an enemy's box above its feet) is a compound of boxes:
    // each child by the same slab test, reported as that child, as Bullet's compound test does.
    if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE && allBoxes(*static_cast<const btCompoundShape*>(shape))) {
      const auto& compound = *static_cast<const btCompoundShape*>(shape);
      for (int i = 0; i < compound.getNumChildShapes(); ++i) {
        btScalar fraction;
        btVector3 normal;
        if (rayHitsBox(*static_cast<const btBoxShape*>(compound.getChildShape(i)),
                       o->getWorldTransform() * compound.getChildTransform(i), from.getOrigin(), to.getOrigin(),
                       fraction, normal) &&
            fraction < cb.m_closestHitFraction) {
          btCollisionWorld::LocalShapeInfo part;
          part.m_shapePart = -1;
          part.m_triangleIndex = i;
          btCollisionWorld::LocalRayResult hit(o, &part, normal, fraction);
          cb.addSingleResult(hit, true);
        }
      }
      return;
    }
    // Tree leaves of moving bodies are kept a little loose; their shape's own bounds say cheaply
    // whether the (costly) exact test can hit at all.
    btVector3 lo, hi, normal;
    btScalar param = 1;
    shape->getAabb(o->getWorldTransform(), lo, hi);
    if (!btRayAabb(from.getOrigin(), to.getOrigin(), lo, hi, param, normal)) return;
    btCollisionWorld::rayTestSingle(from, to, o, shape, o->getWorldTransform(), cb);
  }
  btTransform from, to;
  btCollisionWorld::RayResultCallback& cb;
};

}  // namespace

namespace {

// Walks a tree along the ray nearest node first, and drops every node that the ray enters beyond
// the closest hit found so far (a closest-hit query stops looking once nothing nearer can be left;
// a query for every hit keeps the whole length). Each node costs one slab test of its bounds.
// `entries` is the world's, kept between calls so a walk never allocates once it has grown.
void walkTree(const btDbvtNode* root, const btVector3& from, const btVector3& inverse, btScalar length,
              TreeRayWalk& walk, std::vector<PhysicsWorld::Impl::RayStackEntry>& entries) {
  if (!root) return;
  // Entry distance along the ray into a node's bounds, or a negative value when it misses them
  // within `limit`: the three slabs at once where the machine has four-wide floats.
#if defined(__SSE2__)
  const __m128 o = _mm_setr_ps(from[0], from[1], from[2], 0), inv = _mm_setr_ps(inverse[0], inverse[1], inverse[2], 0);
  auto enter = [&](const btDbvtNode* n, btScalar limit) -> btScalar {
    const __m128 t1 = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(&n->volume.Mins()[0]), o), inv);
    const __m128 t2 = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(&n->volume.Maxs()[0]), o), inv);
    const __m128 lo = _mm_min_ps(t1, t2), hi = _mm_max_ps(t1, t2);
    // Lanes x, y and z only: the fourth holds whatever the tree left there.
    __m128 near = _mm_max_ss(_mm_max_ss(lo, _mm_shuffle_ps(lo, lo, _MM_SHUFFLE(1, 1, 1, 1))), _mm_movehl_ps(lo, lo));
    __m128 far = _mm_min_ss(_mm_min_ss(hi, _mm_shuffle_ps(hi, hi, _MM_SHUFFLE(1, 1, 1, 1))), _mm_movehl_ps(hi, hi));
    near = _mm_max_ss(near, _mm_setzero_ps());
    far = _mm_min_ss(far, _mm_set_ss(limit));
    const btScalar a = _mm_cvtss_f32(near), b = _mm_cvtss_f32(far);
    return a <= b ? a : -1;
  };
#else
  auto enter = [&](const btDbvtNode* n, btScalar limit) -> btScalar {
    const btVector3& lo = n->volume.Mins();
    const btVector3& hi = n->volume.Maxs();
    btScalar near = 0, far = limit;
    for (int i = 0; i < 3; ++i) {
      btScalar t1 = (lo[i] - from[i]) * inverse[i], t2 = (hi[i] - from[i]) * inverse[i];
      if (t1 > t2) std::swap(t1, t2);
      near = std::max(near, t1);
      far = std::min(far, t2);
    }
    return near <= far ? near : -1;
  };
#endif
  const btScalar first = enter(root, length);
  if (first < 0) return;
  entries.clear();
  entries.push_back({root, first});
  while (!entries.empty()) {
    const PhysicsWorld::Impl::RayStackEntry e = entries.back();
    entries.pop_back();
    const btScalar limit = walk.cb.m_closestHitFraction * length;
    if (e.enter > limit) continue;
    const btDbvtNode* n = e.node;
    if (n->isleaf()) {
      walk.Process(n);
      continue;
    }
    const btScalar a = enter(n->childs[0], limit), b = enter(n->childs[1], limit);
    // The nearer child goes on top, so it is walked first.
    if (a >= 0 && b >= 0) {
      entries.push_back({n->childs[a < b ? 1 : 0], a < b ? b : a});
      entries.push_back({n->childs[a < b ? 0 : 1], a < b ? a : b});
    } else if (a >= 0) {
      entries.push_back({n->childs[0], a});
    } else if (b >= 0) {
      entries.push_back({n->childs[1], b});
    }
  }
}

}  // namespace

void PhysicsWorld::Impl::castRay(const btVector3& from, const btVector3& to, int layerMask,
                                 btCollisionWorld::RayResultCallback& cb) {
  refreshBodyLayers();
  const std::uint32_t bodyLayers =
      bodySolidLayers | ((cb.m_collisionFilterMask & pd::kBodyTrigger) ? bodyTriggerLayers : 0u);
  const bool bodies = (static_cast<std::uint32_t>(layerMask) & bodyLayers) != 0;
  if (bodies && (layerMask & (1 << 2))) {
    flushBounds();
    world.rayTest(from, to, cb);
    return;
  }
  btVector3 dir = to - from;
  const btScalar length = dir.length();
  dir /= length;
  // A zero component becomes a vanishing one: its slabs then give +-huge (never NaN) distances.
  auto inv = [](btScalar d) { return 1 / (std::abs(d) < 1e-20f ? (d < 0 ? -1e-20f : 1e-20f) : d); };
  const btVector3 inverse(inv(dir[0]), inv(dir[1]), inv(dir[2]));
  if (!staticTreeSettled) {
    // Leaves inserted one at a time make a lopsided tree; a static world changes seldom, so
    // rebalancing it whole at the first query after a change pays for itself at once.
    staticTree.optimizeTopDown();
    staticTreeSettled = true;
  }
  TreeRayWalk walk(from, to, cb);
  // Bodies first: a sight ray mostly ends on one, and the static world is then walked only up to it.
  if (bodies) walkTree(bodyTree.m_root, from, inverse, length, walk, rayStack);
  walkTree(staticTree.m_root, from, inverse, length, walk, rayStack);
}

}  // namespace tri
