// The engine's own trees for ray queries, beside Bullet's broadphase. Static colliders live in one
// tree, bodies and body triggers on every layer but 2 ("Ignore Raycast") in another. A ray whose
// layer mask leaves out every layer a body is on walks the static tree alone; one that leaves out
// layer 2 (default rays) walks both; any other walks Bullet's broadphase. So sight rays against the
// static world never meet the moving bodies, and bullet sweeps never meet the crowd of bullets on
// layer 2. Both are flat trees of the same kind (BodyQueryTree); leaves hold the Bullet objects and
// their exact bounds, moved where Bullet's objects are moved, and the trees are kept balanced (the
// static one built anew at the first query after a change, the body one refitted each step and
// built anew once the rays pay clearly more to walk it). A ray walks a tree's four-wide form,
// nearest box first, and drops what it would enter beyond the closest hit so far. Boxes, spheres and
// capsules are tested in closed form (slabs, quadratics), alone or as the children of a compound;
// other shapes by Bullet's own test. Assumes a leaf's object and proxy stay valid until it is removed, which
// place/unplace and the body rebuild guarantee.
#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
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
  staticTree.set(c.object.get(), c.staticLeaf, false);
}

void PhysicsWorld::Impl::indexBodyObject(btCollisionObject* o, pd::QueryLeaf& leaf) {
  const btBroadphaseProxy* proxy = o ? o->getBroadphaseHandle() : nullptr;
  const int group = proxy ? proxy->m_collisionFilterGroup : 0;
  const bool wanted =
      proxy && proxy->m_collisionFilterMask != 0 && ((group & pd::kLayerPerChild) || pd::layerOfGroup(group) != 2);
  if (!wanted) return unindexLeaf(leaf);
  // A collider's own object without a body is a bare one (a body's triggers have one too).
  const bool bare = o->getUserIndex() == pd::kKindCollider && !static_cast<ColliderData*>(o->getUserPointer())->body;
  bodyTree.set(o, leaf, bare);
}

void PhysicsWorld::Impl::indexBody(BodyData& b) {
  if (b.inWorld)
    indexBodyObject(b.rb.get(), b.queryLeaf);
  else
    unindexLeaf(b.queryLeaf);
  for (ColliderData* c : b.triggers) indexBodyObject(c->object.get(), c->bodyLeaf);
}

void PhysicsWorld::Impl::unindexLeaf(pd::QueryLeaf& leaf) { bodyTree.remove(leaf); }

void PhysicsWorld::Impl::unindexStatic(ColliderData& c) { staticTree.remove(c.staticLeaf); }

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

// A ray against a capsule (a segment of half length `half` along local `axis`, grown by `radius`;
// a sphere when `half` is 0), in its frame: where the ray first meets the surface and the outward
// normal there (world space). False when it misses or starts inside. The exact answer Bullet's
// iterative convex cast approaches.
bool rayHitsRound(btScalar radius, btScalar half, int axis, const btTransform& pose, const btVector3& from,
                  const btVector3& to, btScalar& fraction, btVector3& normal) {
  const btVector3 f = pose.invXform(from);
  const btVector3 d = pose.invXform(to) - f;
  const btScalar r2 = radius * radius;
  btVector3 nearest(0, 0, 0);
  nearest[axis] = btClamped(f[axis], -half, half);
  if ((f - nearest).length2() <= r2) return false;
  const btScalar a = d.length2();
  if (a < btScalar(1e-24)) return false;
  btScalar best = 2;
  btVector3 local(0, 0, 0);
  if (half > 0) {
    // The side: the infinite cylinder, entered between the ends.
    btVector3 fp = f, dp = d;
    fp[axis] = dp[axis] = 0;
    const btScalar aa = dp.length2(), b = fp.dot(dp), c = fp.length2() - r2;
    if (aa > btScalar(1e-24) && c > 0) {
      const btScalar disc = b * b - aa * c;
      if (disc >= 0) {
        const btScalar t = (-b - std::sqrt(disc)) / aa;
        const btScalar along = f[axis] + t * d[axis];
        if (t >= 0 && t <= 1 && std::abs(along) <= half) {
          best = t;
          local = (fp + dp * t) / radius;
        }
      }
    }
  }
  // The ends: a sphere at each, counted only on its own side of the segment.
  for (int end = 0; end < (half > 0 ? 2 : 1); ++end) {
    const btScalar at = end ? half : -half;
    btVector3 m = f;
    m[axis] -= at;
    const btScalar b = m.dot(d), c = m.length2() - r2;
    const btScalar disc = b * b - a * c;
    if (c <= 0 || disc < 0) continue;
    const btScalar t = (-b - std::sqrt(disc)) / a;
    if (t < 0 || t > 1 || t >= best) continue;
    const btScalar along = f[axis] + t * d[axis];
    if (half > 0 && (end ? along < half : along > -half)) continue;
    best = t;
    local = (m + d * t) / radius;
  }
  if (best > 1) return false;
  fraction = best;
  normal = pose.getBasis() * local;
  return true;
}

// The shapes with a closed-form ray test above; `half`, `axis` and `radius` describe a round one.
bool closedForm(const btCollisionShape& shape) {
  const int type = shape.getShapeType();
  return type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE || type == CAPSULE_SHAPE_PROXYTYPE;
}

bool rayHitsShape(const btCollisionShape& shape, const btTransform& pose, const btVector3& from, const btVector3& to,
                  btScalar& fraction, btVector3& normal) {
  switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE:
      return rayHitsBox(static_cast<const btBoxShape&>(shape), pose, from, to, fraction, normal);
    case SPHERE_SHAPE_PROXYTYPE:
      return rayHitsRound(static_cast<const btSphereShape&>(shape).getRadius(), 0, 1, pose, from, to, fraction,
                          normal);
    default: {
      const auto& capsule = static_cast<const btCapsuleShape&>(shape);
      return rayHitsRound(capsule.getRadius(), capsule.getHalfHeight(), capsule.getUpAxis(), pose, from, to,
                          fraction, normal);
    }
  }
}

bool allClosedForm(const btCompoundShape& compound) {
  for (int i = 0; i < compound.getNumChildShapes(); ++i)
    if (!closedForm(*compound.getChildShape(i))) return false;
  return compound.getNumChildShapes() > 0;
}

// Walks a query tree's leaves (Bullet objects) along a ray, testing each one the callback accepts.
struct TreeRayWalk {
  TreeRayWalk(const btVector3& f, const btVector3& t, btCollisionWorld::RayResultCallback& c)
      : from(f), to(t), cb(c) {}
  void test(btCollisionObject* o) {
    if (!cb.needsCollision(o->getBroadphaseHandle())) return;
    const btCollisionShape* shape = o->getCollisionShape();
    const int type = shape->getShapeType();
    const bool compound = type == COMPOUND_SHAPE_PROXYTYPE;
    const auto* children = compound ? static_cast<const btCompoundShape*>(shape) : nullptr;
    // Every caller has just tested the object's bounds (a tree's leaf, or its member's bounds),
    // and the closed forms reject a miss about as cheaply as another look at them would.
    if (closedForm(*shape)) {
      btScalar fraction;
      btVector3 normal;
      if (rayHitsShape(*shape, o->getWorldTransform(), from, to, fraction, normal) &&
          fraction < cb.m_closestHitFraction) {
        btCollisionWorld::LocalRayResult hit(o, nullptr, normal, fraction);
        cb.addSingleResult(hit, true);
      }
      return;
    }
    // A body whose shape sits off its origin is a compound: each child by the same closed forms,
    // reported as that child, as Bullet's compound test does.
    if (children && allClosedForm(*children)) {
      for (int i = 0; i < children->getNumChildShapes(); ++i) {
        btScalar fraction;
        btVector3 normal;
        if (rayHitsShape(*children->getChildShape(i), o->getWorldTransform() * children->getChildTransform(i),
                         from, to, fraction, normal) &&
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
    // Any other shape by Bullet's general test, once its own bounds say it can be hit at all.
    btVector3 lo, hi, normal;
    btScalar param = 1;
    shape->getAabb(o->getWorldTransform(), lo, hi);
    if (!btRayAabb(from, to, lo, hi, param, normal)) return;
    btCollisionWorld::rayTestSingle(btTransform(btMatrix3x3::getIdentity(), from),
                                    btTransform(btMatrix3x3::getIdentity(), to), o, shape, o->getWorldTransform(), cb);
  }
  btVector3 from, to;
  btCollisionWorld::RayResultCallback& cb;
};

}  // namespace

namespace {

// Entry distance along a ray into axis-aligned bounds, or a negative value when the ray misses
// them within `limit`: the three slabs at once where the machine has four-wide floats. `lo` and
// `hi` point at three floats each, readable as four (the fourth lane is ignored).
struct RaySlabs {
  RaySlabs(const btVector3& from, const btVector3& inverse)
#if defined(__SSE2__)
      : o(_mm_setr_ps(from[0], from[1], from[2], 0)), inv(_mm_setr_ps(inverse[0], inverse[1], inverse[2], 0)),
        xyz(_mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0))) {
    for (int a = 0; a < 3; ++a) {
      o4[a] = _mm_set1_ps(from[a]);
      inv4[a] = _mm_set1_ps(inverse[a]);
    }
  }
  // The same for the four boxes of a wide node at once: a bit per box the ray enters within
  // `limit`, and where it enters each.
  int enter4(const pd::BodyQueryTree::Wide& w, btScalar limit, btScalar (&at)[4]) const {
    __m128 near = _mm_setzero_ps(), far = _mm_set1_ps(limit);
    for (int a = 0; a < 3; ++a) {
      const __m128 t1 = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(w.lo[a]), o4[a]), inv4[a]);
      const __m128 t2 = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(w.hi[a]), o4[a]), inv4[a]);
      near = _mm_max_ps(near, _mm_min_ps(t1, t2));
      far = _mm_min_ps(far, _mm_max_ps(t1, t2));
    }
    _mm_storeu_ps(at, near);
    return _mm_movemask_ps(_mm_cmple_ps(near, far));
  }
  __m128 o4[3], inv4[3];
  btScalar enter(const btScalar* lo, const btScalar* hi, btScalar limit) const {
    // The fourth lane is cleared by a bit mask before any arithmetic: in the body tree it holds an
    // integer (a child or member index), which read as a float is subnormal, and every subnormal
    // operand costs the processor a slow assist.
    const __m128 t1 = _mm_mul_ps(_mm_sub_ps(_mm_and_ps(_mm_loadu_ps(lo), xyz), o), inv);
    const __m128 t2 = _mm_mul_ps(_mm_sub_ps(_mm_and_ps(_mm_loadu_ps(hi), xyz), o), inv);
    const __m128 a = _mm_min_ps(t1, t2), b = _mm_max_ps(t1, t2);
    // Lanes x, y and z only: the fourth holds whatever follows the bounds.
    __m128 near = _mm_max_ss(_mm_max_ss(a, _mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 1, 1, 1))), _mm_movehl_ps(a, a));
    __m128 far = _mm_min_ss(_mm_min_ss(b, _mm_shuffle_ps(b, b, _MM_SHUFFLE(1, 1, 1, 1))), _mm_movehl_ps(b, b));
    near = _mm_max_ss(near, _mm_setzero_ps());
    far = _mm_min_ss(far, _mm_set_ss(limit));
    const btScalar n = _mm_cvtss_f32(near), f = _mm_cvtss_f32(far);
    return n <= f ? n : -1;
  }
  __m128 o, inv, xyz;
#else
      : from(from), inverse(inverse) {
  }
  btScalar enter(const btScalar* lo, const btScalar* hi, btScalar limit) const {
    btScalar near = 0, far = limit;
    for (int i = 0; i < 3; ++i) {
      btScalar t1 = (lo[i] - from[i]) * inverse[i], t2 = (hi[i] - from[i]) * inverse[i];
      if (t1 > t2) std::swap(t1, t2);
      near = std::max(near, t1);
      far = std::min(far, t2);
    }
    return near <= far ? near : -1;
  }
  int enter4(const pd::BodyQueryTree::Wide& w, btScalar limit, btScalar (&at)[4]) const {
    int mask = 0;
    for (int i = 0; i < 4; ++i) {
      btScalar near = 0, far = limit;
      for (int a = 0; a < 3; ++a) {
        btScalar t1 = (w.lo[a][i] - from[a]) * inverse[a], t2 = (w.hi[a][i] - from[a]) * inverse[a];
        if (t1 > t2) std::swap(t1, t2);
        near = std::max(near, t1);
        far = std::min(far, t2);
      }
      at[i] = near;
      if (near <= far) mask |= 1 << i;
    }
    return mask;
  }
  btVector3 from, inverse;
#endif
};

// Walks a flat tree along the ray nearest node first, and drops every node that the ray enters
// beyond the closest hit found so far (a closest-hit query stops looking once nothing nearer can be
// left; a query for every hit keeps the whole length). Each node costs one slab test of its bounds,
// each member of a leaf one of its own. Then the members added since the tree was built, each by
// its own bounds. `entries` is the world's, kept between calls so a walk never allocates once it
// has grown.
// With `bareOnly` it takes in the bare colliders alone and skips every node without one; such
// walks are left out of the counts that decide a rebuild, as they see a different tree.
void walkBodyTree(pd::BodyQueryTree& tree, const RaySlabs& slabs, btScalar length, TreeRayWalk& walk,
                  std::vector<PhysicsWorld::Impl::FlatStackEntry>& entries, bool bareOnly) {
  using Node = pd::BodyQueryTree::Node;
  const std::vector<Node>& nodes = tree.nodes;
  if (!bareOnly && !nodes.empty()) {
    // The four-wide form of the same tree, walked the same way.
    const std::vector<pd::BodyQueryTree::Wide>& wide = tree.fourWide();
    ++tree.rays;
    entries.clear();
    entries.push_back({0, 0});
    while (!entries.empty()) {
      const PhysicsWorld::Impl::FlatStackEntry e = entries.back();
      entries.pop_back();
      ++tree.visits;
      const btScalar limit = walk.cb.m_closestHitFraction * length;
      if (e.enter > limit) continue;
      if (e.node < 0) {
        const int first = ~e.node >> 3, count = ~e.node & 7;
        for (int i = first; i < first + count; ++i) {
          const pd::BodyQueryTree::Member& m =
              tree.members[static_cast<std::size_t>(tree.order[static_cast<std::size_t>(i)])];
          // A leaf of one has its member's bounds as its own; of more, each member by its bounds
          // first, as most rays that enter it pass by all but one.
          if (m.object && (count == 1 || slabs.enter(&m.lo[0], &m.hi[0], limit) >= 0)) walk.test(m.object);
        }
        continue;
      }
      const pd::BodyQueryTree::Wide& w = wide[static_cast<std::size_t>(e.node)];
      btScalar at[4];
      int mask = slabs.enter4(w, limit, at);
      // The boxes entered, farthest first onto the stack, so the nearest is walked first.
      PhysicsWorld::Impl::FlatStackEntry hit[4];
      int hits = 0;
      while (mask) {
        const int i = __builtin_ctz(static_cast<unsigned>(mask));
        mask &= mask - 1;
        int k = hits++;
        for (; k > 0 && hit[k - 1].enter < at[i]; --k) hit[k] = hit[k - 1];
        hit[k] = {w.child[i], at[i]};
      }
      for (int k = 0; k < hits; ++k) entries.push_back(hit[k]);
    }
  } else if (!nodes.empty()) {
    if (!bareOnly) ++tree.rays;
    const std::uint8_t* bare = tree.holdsBare.data();
    auto enter = [&](std::size_t i, btScalar limit) {
      return bareOnly && !bare[i] ? btScalar(-1) : slabs.enter(nodes[i].lo, nodes[i].hi, limit);
    };
    const btScalar first = enter(0, length);
    entries.clear();
    if (first >= 0) entries.push_back({0, first});
    while (!entries.empty()) {
      const PhysicsWorld::Impl::FlatStackEntry e = entries.back();
      entries.pop_back();
      if (!bareOnly) ++tree.visits;
      const btScalar limit = walk.cb.m_closestHitFraction * length;
      if (e.enter > limit) continue;
      const Node& n = nodes[static_cast<std::size_t>(e.node)];
      if (n.count > 0) {
        for (int i = n.first; i < n.first + n.count; ++i) {
          const pd::BodyQueryTree::Member& m = tree.members[static_cast<std::size_t>(tree.order[static_cast<std::size_t>(i)])];
          // Each member by its own bounds first: a leaf holds a few, and most rays that enter it
          // pass by all but one.
          if (m.object && (!bareOnly || m.bare) && slabs.enter(&m.lo[0], &m.hi[0], limit) >= 0) walk.test(m.object);
        }
        continue;
      }
      const btScalar a = enter(static_cast<std::size_t>(n.first), limit);
      const btScalar b = enter(static_cast<std::size_t>(n.first) + 1, limit);
      if (a >= 0 && b >= 0) {
        entries.push_back({n.first + (a < b ? 1 : 0), a < b ? b : a});
        entries.push_back({n.first + (a < b ? 0 : 1), a < b ? a : b});
      } else if (a >= 0) {
        entries.push_back({n.first, a});
      } else if (b >= 0) {
        entries.push_back({n.first + 1, b});
      }
    }
  }
  for (int index : tree.loose) {
    const pd::BodyQueryTree::Member& m = tree.members[static_cast<std::size_t>(index)];
    if (m.object && (!bareOnly || m.bare) && slabs.enter(&m.lo[0], &m.hi[0], walk.cb.m_closestHitFraction * length) >= 0)
      walk.test(m.object);
  }
}

}  // namespace

namespace physics_detail {

namespace {
btScalar halfArea(const btVector3& lo, const btVector3& hi) {
  const btVector3 d = hi - lo;
  return d.x() * d.y() + d.y() * d.z() + d.z() * d.x();
}
}  // namespace

void BodyQueryTree::set(btCollisionObject* o, QueryLeaf& leaf, bool bare) {
  btVector3 lo, hi;
  o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
  changed = true;
  if (!leaf) {
    // Removed members wait for the next build; a world that adds and removes without casting
    // rays in between would otherwise only ever grow.
    if (removed > 64 && static_cast<std::size_t>(removed) * 2 > members.size()) build();
    leaf.index = static_cast<int>(members.size());
    members.push_back({o, &leaf, lo, hi, -1, bare});
    bareMembers += bare;
    loose.push_back(leaf.index);
    return;
  }
  Member& m = members[static_cast<std::size_t>(leaf.index)];
  m.object = o;
  m.lo = lo;
  m.hi = hi;
  if (m.bare != bare) {
    bareMembers += bare ? 1 : -1;
    m.bare = bare;
  }
  if (bare)
    for (int n = m.node; n >= 0 && !holdsBare[static_cast<std::size_t>(n)]; n = parents[static_cast<std::size_t>(n)])
      holdsBare[static_cast<std::size_t>(n)] = 1;
  if (m.node >= 0 && !m.outgrown) {
    m.outgrown = true;
    outgrown.push_back(leaf.index);
  }
}

void BodyQueryTree::grow() {
  // Each moved member's leaf and the boxes above it, until one already holds its bounds.
  for (int index : outgrown) {
    Member& m = members[static_cast<std::size_t>(index)];
    m.outgrown = false;
    if (!m.object || m.node < 0) continue;
    wideStale = true;
    for (int n = m.node; n >= 0; n = parents[static_cast<std::size_t>(n)]) {
      Node& node = nodes[static_cast<std::size_t>(n)];
      bool grew = false;
      for (int a = 0; a < 3; ++a) {
        if (m.lo[a] < node.lo[a]) {
          node.lo[a] = m.lo[a];
          grew = true;
        }
        if (m.hi[a] > node.hi[a]) {
          node.hi[a] = m.hi[a];
          grew = true;
        }
      }
      if (!grew) break;
    }
  }
  outgrown.clear();
}

void BodyQueryTree::remove(QueryLeaf& leaf) {
  if (!leaf) return;
  Member& m = members[static_cast<std::size_t>(leaf.index)];
  m.object = nullptr;
  m.leaf = nullptr;
  bareMembers -= m.bare;
  m.bare = false;
  ++removed;
  changed = true;
  leaf.index = -1;
}

void BodyQueryTree::settle(std::uint64_t step) {
  if (!changed) return;
  // Once a step the boxes are made tight again round where the members now stand (grown boxes
  // only ever get bigger). Bodies that walk through each other or crowd together still leave the
  // old grouping worse each step, which no box size shows: what shows it is what the rays pay.
  // So the nodes a ray visits are counted, and the tree is built anew once the rays of a step
  // visit half as many again as they did in the first step after the last build.
  if (step != refittedStep && rays > 0) {
    const float visitsPerRay = static_cast<float>(visits) / static_cast<float>(rays);
    if (builtVisitsPerRay <= 0)
      builtVisitsPerRay = visitsPerRay;
    else if (visitsPerRay > builtVisitsPerRay * 1.5f + 2)
      worn = true;
    visits = rays = 0;
  }
  if (worn || loose.size() > 32 + members.size() / 8 || builtStep == ~0ull) {
    builtStep = refittedStep = step;
    build();
  } else if (step != refittedStep) {
    refittedStep = step;
    refit();
  } else {
    grow();
  }
}

void BodyQueryTree::refit() {
  changed = !loose.empty();
  wideStale = true;
  for (int index : outgrown) members[static_cast<std::size_t>(index)].outgrown = false;
  outgrown.clear();
  // Children come after their parent, so one backward pass sees every child before its parent.
  for (std::size_t i = nodes.size(); i-- > 0;) {
    Node& n = nodes[i];
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    std::uint8_t bare = 0;
    if (n.count > 0) {
      for (int k = n.first; k < n.first + n.count; ++k) {
        const Member& m = members[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])];
        if (!m.object) continue;
        lo.setMin(m.lo);
        hi.setMax(m.hi);
        bare |= m.bare;
      }
      // A leaf whose members have all gone keeps its inside-out box, which no parent takes in.
    } else {
      for (int c = 0; c < 2; ++c) {
        const Node& child = nodes[static_cast<std::size_t>(n.first + c)];
        bare |= holdsBare[static_cast<std::size_t>(n.first + c)];
        if (child.lo[0] > child.hi[0]) continue;
        lo.setMin(btVector3(child.lo[0], child.lo[1], child.lo[2]));
        hi.setMax(btVector3(child.hi[0], child.hi[1], child.hi[2]));
      }
    }
    for (int a = 0; a < 3; ++a) {
      n.lo[a] = lo[a];
      n.hi[a] = hi[a];
    }
    holdsBare[i] = bare;
  }
}

void BodyQueryTree::build() {
  std::size_t kept = 0;
  for (Member& m : members) {
    if (!m.object) continue;
    m.leaf->index = static_cast<int>(kept);
    members[kept++] = m;
  }
  members.resize(kept);
  loose.clear();
  removed = 0;
  bareMembers = 0;
  for (const Member& m : members) bareMembers += m.bare;
  changed = worn = false;
  wideShapeStale = true;
  for (Member& m : members) m.outgrown = false;
  outgrown.clear();
  builtVisitsPerRay = 0;
  visits = rays = 0;
  nodes.clear();
  parents.clear();
  holdsBare.clear();
  if (kept == 0) return;
  order.resize(kept);
  centres.resize(kept);
  for (std::size_t i = 0; i < kept; ++i) {
    order[i] = static_cast<int>(i);
    centres[i] = (members[i].lo + members[i].hi) * btScalar(0.5);
  }
  nodes.reserve(2 * kept);
  parents.reserve(2 * kept);
  nodes.push_back({});
  parents.push_back(-1);
  holdsBare.push_back(0);
  buildNode(0, 0, static_cast<int>(kept));

}

void BodyQueryTree::buildNode(int node, int begin, int end) {
  btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo, clo = lo, chi = hi;
  for (int i = begin; i < end; ++i) {
    const int k = order[static_cast<std::size_t>(i)];
    const Member& m = members[static_cast<std::size_t>(k)];
    lo.setMin(m.lo);
    hi.setMax(m.hi);
    clo.setMin(centres[static_cast<std::size_t>(k)]);
    chi.setMax(centres[static_cast<std::size_t>(k)]);
  }
  auto makeLeaf = [&] {
    Node& n = nodes[static_cast<std::size_t>(node)];
    for (int a = 0; a < 3; ++a) {
      n.lo[a] = lo[a];
      n.hi[a] = hi[a];
    }
    n.first = begin;
    n.count = end - begin;
    std::uint8_t bare = 0;
    for (int i = begin; i < end; ++i) {
      Member& m = members[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
      m.node = node;
      bare |= m.bare;
    }
    holdsBare[static_cast<std::size_t>(node)] = bare;
  };
  const int count = end - begin;
  if (count <= 2) return makeLeaf();
  const int axis = (chi - clo).maxAxis();
  const btScalar extent = chi[axis] - clo[axis];
  int mid = begin;
  if (extent > btScalar(1e-6)) {
    // Binned surface-area split along the widest spread of centres.
    constexpr int kBins = 12;
    struct Bin {
      btVector3 lo{BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT}, hi{-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT};
      int count = 0;
    } bins[kBins];
    const btScalar scale = kBins / extent * btScalar(0.9999);
    auto binOf = [&](int k) {
      const btScalar at = (centres[static_cast<std::size_t>(k)][axis] - clo[axis]) * scale;
      return at > 0 ? std::min(kBins - 1, static_cast<int>(at)) : 0;
    };
    for (int i = begin; i < end; ++i) {
      const int k = order[static_cast<std::size_t>(i)];
      Bin& b = bins[binOf(k)];
      b.lo.setMin(members[static_cast<std::size_t>(k)].lo);
      b.hi.setMax(members[static_cast<std::size_t>(k)].hi);
      ++b.count;
    }
    btScalar rightCost[kBins];
    btVector3 rlo = bins[kBins - 1].lo, rhi = bins[kBins - 1].hi;
    int rcount = 0;
    for (int b = kBins - 1; b > 0; --b) {
      rlo.setMin(bins[b].lo);
      rhi.setMax(bins[b].hi);
      rcount += bins[b].count;
      rightCost[b] = rcount ? halfArea(rlo, rhi) * static_cast<btScalar>(rcount) : 0;
    }
    btVector3 llo = bins[0].lo, lhi = bins[0].hi;
    int lcount = 0, best = -1;
    btScalar bestCost = BT_LARGE_FLOAT;
    for (int b = 0; b < kBins - 1; ++b) {
      llo.setMin(bins[b].lo);
      lhi.setMax(bins[b].hi);
      lcount += bins[b].count;
      if (lcount == 0 || lcount == count) continue;
      const btScalar cost = halfArea(llo, lhi) * static_cast<btScalar>(lcount) + rightCost[b + 1];
      if (cost < bestCost) {
        bestCost = cost;
        best = b;
      }
    }
    // A small group the split would not make cheaper to walk stays one leaf.
    if (count <= 4 && bestCost >= halfArea(lo, hi) * static_cast<btScalar>(count - 1)) return makeLeaf();
    // One member far larger than the rest (the ground under a town) makes every split by centres
    // as big as the whole node, whichever side it falls on: set apart on its own, it costs a ray
    // one test and leaves the rest a tight box.
    int largest = -1;
    btScalar largestArea = 0;
    for (int i = begin; i < end; ++i) {
      const Member& m = members[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
      const btScalar area = halfArea(m.lo, m.hi);
      if (area > largestArea) largestArea = area, largest = i;
    }
    if (largest >= 0 && largestArea > halfArea(lo, hi) * btScalar(0.25)) {
      btVector3 rlo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), rhi = -rlo;
      for (int i = begin; i < end; ++i) {
        if (i == largest) continue;
        const Member& m = members[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
        rlo.setMin(m.lo);
        rhi.setMax(m.hi);
      }
      if (largestArea + halfArea(rlo, rhi) * static_cast<btScalar>(count - 1) < bestCost) {
        std::swap(order[static_cast<std::size_t>(begin)], order[static_cast<std::size_t>(largest)]);
        best = -1;
        mid = begin + 1;
      }
    }
    if (best >= 0)
      mid = static_cast<int>(std::partition(order.begin() + begin, order.begin() + end,
                                            [&](int k) { return binOf(k) <= best; }) -
                             order.begin());
  }
  if (mid <= begin || mid >= end) {
    // Centres on top of each other: halves by count.
    mid = begin + count / 2;
    std::nth_element(order.begin() + begin, order.begin() + mid, order.begin() + end, [&](int a, int b) {
      return centres[static_cast<std::size_t>(a)][axis] < centres[static_cast<std::size_t>(b)][axis];
    });
  }
  const int first = static_cast<int>(nodes.size());
  nodes.push_back({});
  nodes.push_back({});
  parents.push_back(node);
  parents.push_back(node);
  holdsBare.push_back(0);
  holdsBare.push_back(0);
  Node& n = nodes[static_cast<std::size_t>(node)];
  for (int a = 0; a < 3; ++a) {
    n.lo[a] = lo[a];
    n.hi[a] = hi[a];
  }
  n.first = first;
  n.count = 0;
  buildNode(first, begin, mid);
  buildNode(first + 1, mid, end);
  holdsBare[static_cast<std::size_t>(node)] =
      holdsBare[static_cast<std::size_t>(first)] | holdsBare[static_cast<std::size_t>(first) + 1];
}

void BodyQueryTree::makeWide() {
  wideStale = wideShapeStale = false;
  wide.clear();
  wideFrom.clear();
  if (nodes.empty()) return;
  // Bounds that depend on the member count alone (a wide node holds two slots or more), so builds
  // of the same members never reallocate however their trees come out.
  wide.reserve(members.size() + 1);
  wideFrom.reserve(4 * members.size() + 4);
  widen(0);
}

void BodyQueryTree::copyWideBounds() {
  wideStale = false;
  for (std::size_t w = 0; w < wide.size(); ++w)
    for (int i = 0; i < 4; ++i) {
      const std::int32_t from = wideFrom[w * 4 + static_cast<std::size_t>(i)];
      if (from < 0) continue;
      const Node& n = nodes[static_cast<std::size_t>(from)];
      for (int a = 0; a < 3; ++a) {
        wide[w].lo[a][i] = n.lo[a];
        wide[w].hi[a][i] = n.hi[a];
      }
    }
}

int BodyQueryTree::widen(int node) {
  // The four slots: the node's children, then the biggest inner one among them opened in their
  // place while slots are left (a root that is a leaf is the one child of its wide node).
  int slots[4], used = 0;
  const Node& top = nodes[static_cast<std::size_t>(node)];
  if (top.count > 0) {
    slots[used++] = node;
  } else {
    slots[used++] = top.first;
    slots[used++] = top.first + 1;
  }
  while (used < 4) {
    int pick = -1;
    btScalar area = -1;
    for (int i = 0; i < used; ++i) {
      const Node& n = nodes[static_cast<std::size_t>(slots[i])];
      if (n.count > 0) continue;
      const btScalar a = halfArea(btVector3(n.lo[0], n.lo[1], n.lo[2]), btVector3(n.hi[0], n.hi[1], n.hi[2]));
      if (a > area) area = a, pick = i;
    }
    if (pick < 0) break;
    const int opened = nodes[static_cast<std::size_t>(slots[pick])].first;
    slots[pick] = opened;
    slots[used++] = opened + 1;
  }
  const int at = static_cast<int>(wide.size());
  wide.push_back({});
  for (int i = 0; i < 4; ++i) wideFrom.push_back(i < used ? slots[i] : -1);
  for (int a = 0; a < 3; ++a)
    for (int i = 0; i < 4; ++i) wide[static_cast<std::size_t>(at)].lo[a][i] = wide[static_cast<std::size_t>(at)].hi[a][i] = BT_LARGE_FLOAT;
  for (int i = 0; i < 4; ++i) wide[static_cast<std::size_t>(at)].child[i] = ~0;
  for (int i = 0; i < used; ++i) {
    const Node& n = nodes[static_cast<std::size_t>(slots[i])];
    const std::int32_t child = n.count > 0 ? ~(n.first * 8 + n.count) : widen(slots[i]);
    Wide& w = wide[static_cast<std::size_t>(at)];  // after the recursion, which may move `wide`
    for (int a = 0; a < 3; ++a) {
      w.lo[a][i] = n.lo[a];
      w.hi[a][i] = n.hi[a];
    }
    w.child[i] = child;
  }
  return at;
}

}  // namespace physics_detail

namespace {
// A zero component becomes a vanishing one: its slabs then give +-huge (never NaN) distances.
btVector3 inverseDirection(const btVector3& from, const btVector3& to, btScalar& length) {
  btVector3 dir = to - from;
  length = dir.length();
  dir /= length;
  auto inv = [](btScalar d) { return 1 / (std::abs(d) < 1e-20f ? (d < 0 ? -1e-20f : 1e-20f) : d); };
  return btVector3(inv(dir[0]), inv(dir[1]), inv(dir[2]));
}
}  // namespace

void PhysicsWorld::Impl::castRay(const btVector3& from, const btVector3& to, int layerMask,
                                 btCollisionWorld::RayResultCallback& cb, bool withoutBodies) {
  refreshBodyLayers();
  const std::uint32_t bodyLayers =
      bodySolidLayers | ((cb.m_collisionFilterMask & pd::kBodyTrigger) ? bodyTriggerLayers : 0u);
  const bool bodies = (static_cast<std::uint32_t>(layerMask) & bodyLayers) != 0;
  if (bodies && (layerMask & (1 << 2))) {
    flushBounds();
    world.rayTest(from, to, cb);
    return;
  }
  btScalar length;
  const btVector3 inverse = inverseDirection(from, to, length);
  staticTree.settleWhole();
  // A four-wide walk keeps at most three entries a level beside the one it is in; room for far
  // deeper trees than any scene makes, so the stack reaches its size at the first ray.
  if (flatStack.capacity() < 256) flatStack.reserve(256);
  TreeRayWalk walk(from, to, cb);
  const RaySlabs slabs(from, inverse);
  // Bodies first: a sight ray mostly ends on one, and the static world is then walked only up to it.
  if (bodies && !(withoutBodies && bodyTree.bareMembers == 0)) {
    bodyTree.settle(steps);
    walkBodyTree(bodyTree, slabs, length, walk, flatStack, withoutBodies);
  }
  walkBodyTree(staticTree, slabs, length, walk, flatStack, false);
}

void PhysicsWorld::Impl::castRayAt(std::span<BodyData* const> list, const btVector3& from, const btVector3& to,
                                   int layerMask, btCollisionWorld::RayResultCallback& cb) {
  refreshBodyLayers();
  const std::uint32_t bodyLayers =
      bodySolidLayers | ((cb.m_collisionFilterMask & pd::kBodyTrigger) ? bodyTriggerLayers : 0u);
  if ((static_cast<std::uint32_t>(layerMask) & bodyLayers) == 0) return;  // castRay walks no body
  if (layerMask & (1 << 2)) {
    // castRay walks Bullet's broadphase, which tests each object by Bullet's own test.
    flushBounds();
    const btTransform start(btQuaternion::getIdentity(), from), end(btQuaternion::getIdentity(), to);
    auto bullet = [&](btCollisionObject* o) {
      if (!o || !o->getBroadphaseHandle() || !cb.needsCollision(o->getBroadphaseHandle())) return;
      // Only where the broadphase would hand it on: Bullet's own test of a box reports hits beside
      // it on a ray that passes close to an edge, which the broadphase's bounds keep out of castRay.
      const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
      btScalar param = 1;
      btVector3 normal;
      if (!btRayAabb(from, to, proxy->m_aabbMin, proxy->m_aabbMax, param, normal)) return;
      btCollisionWorld::rayTestSingle(start, end, o, o->getCollisionShape(), o->getWorldTransform(), cb);
    };
    for (BodyData* b : list) {
      if (b->world != this) continue;
      if (b->inWorld) bullet(b->rb.get());
      for (ColliderData* c : b->triggers) bullet(c->object.get());
    }
    return;
  }
  // The body tree's walk: each member by its bounds there, then by the walk's own test.
  btScalar length;
  const RaySlabs slabs(from, inverseDirection(from, to, length));
  TreeRayWalk walk(from, to, cb);
  auto tree = [&](const pd::QueryLeaf& leaf) {
    if (!leaf) return;
    const pd::BodyQueryTree::Member& m = bodyTree.members[static_cast<std::size_t>(leaf.index)];
    if (m.object && slabs.enter(&m.lo[0], &m.hi[0], cb.m_closestHitFraction * length) >= 0) walk.test(m.object);
  };
  for (BodyData* b : list) {
    if (b->world != this) continue;
    tree(b->queryLeaf);
    for (const ColliderData* c : b->triggers) tree(c->bodyLeaf);
  }
}

}  // namespace tri
