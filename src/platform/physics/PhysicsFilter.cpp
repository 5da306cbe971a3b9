// Which pairs of objects Bullet looks at: its group and mask test (statics never pair with
// statics, static triggers never with static solids), then the layer matrix of settings.json, then
// one rule of our own: two solids of which neither is dynamic (static or kinematic on both sides)
// never pair, since no contact between them pushes anything or sends an event (collision events
// need a dynamic side). The test runs when two bounding boxes first overlap; a pair found stays
// until they part, so a layer change takes effect for new pairs. A compound body pairs by the layer
// of its own object.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/physics/PhysicsInternal.h"

namespace tri::physics_detail {

namespace {

bool stillSolid(const btCollisionObject* o) {
  return o->isStaticOrKinematicObject() && !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
}

}  // namespace

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
  if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) ||
      !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
    return false;
  if (matrix && !matrix->collide(layerOfGroup(a->m_collisionFilterGroup), layerOfGroup(b->m_collisionFilterGroup)))
    return false;
  return !(stillSolid(static_cast<const btCollisionObject*>(a->m_clientObject)) &&
           stillSolid(static_cast<const btCollisionObject*>(b->m_clientObject)));
}

namespace {
// Bullet's pair maker for tree walks: leaf against leaf, never a leaf with itself.
struct LeafPairer : btDbvt::ICollide {
  btDbvtBroadphase& bp;
  btDbvtProxy* proxy;
  LeafPairer(btDbvtBroadphase& b, btDbvtProxy* p) : bp(b), proxy(p) {}
  void Process(const btDbvtNode* a, const btDbvtNode* b) override {
    if (a == b) return;
    bp.m_paircache->addOverlappingPair(static_cast<btDbvtProxy*>(a->data), static_cast<btDbvtProxy*>(b->data));
    ++bp.m_newpairs;
  }
  void Process(const btDbvtNode* n) override { Process(n, proxy->leaf); }
};

struct RayLeaves : btDbvt::ICollide {
  btBroadphaseRayCallback& cb;
  explicit RayLeaves(btBroadphaseRayCallback& c) : cb(c) {}
  void Process(const btDbvtNode* leaf) override { cb.process(static_cast<btBroadphaseProxy*>(leaf->data)); }
};

struct BoxLeaves : btDbvt::ICollide {
  btBroadphaseAabbCallback& cb;
  explicit BoxLeaves(btBroadphaseAabbCallback& c) : cb(c) {}
  void Process(const btDbvtNode* leaf) override { cb.process(static_cast<btBroadphaseProxy*>(leaf->data)); }
};

void unlink(btDbvtProxy* p, btDbvtProxy*& root) {
  if (p->links[0])
    p->links[0]->links[1] = p->links[1];
  else
    root = p->links[1];
  if (p->links[1]) p->links[1]->links[0] = p->links[0];
  p->links[0] = p->links[1] = nullptr;
}

void linkFirst(btDbvtProxy* p, btDbvtProxy*& root) {
  p->links[0] = nullptr;
  p->links[1] = root;
  if (root) root->links[0] = p;
  root = p;
}
}  // namespace

void Broadphase::setAabb(btBroadphaseProxy* absproxy, const btVector3& lo, const btVector3& hi, btDispatcher* d) {
  auto* proxy = static_cast<btDbvtProxy*>(absproxy);
  const bool solid = stillSolid(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  const btRigidBody* body = btRigidBody::upcast(static_cast<btCollisionObject*>(proxy->m_clientObject));
  if (proxy->stage != kMovingSolid && proxy->stage != kLoner && !solid &&
      (proxy->stage == STAGECOUNT || !body || stepLength <= 0 || !m_deferedcollide))
    return btDbvtBroadphase::setAabb(absproxy, lo, hi, d);
  btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
  if (proxy->stage != kMovingSolid && !solid) {
    // Bullet's update of a moving body's leaf, except how far ahead the leaf reaches: at least
    // its own size, as Bullet's, but for a fast body the way its velocity takes it over the next
    // kStepsAhead steps. A bullet moves several times its size each step, so a leaf reaching its
    // size ahead is left behind every step, and each time taken out of the tree and put back.
    ++m_updates_call;
    const btVector3 motion = body->getLinearVelocity() * (stepLength * kStepsAhead);
    const btVector3 delta = lo - proxy->m_aabbMin;
    btVector3 ahead((proxy->m_aabbMax - proxy->m_aabbMin) / 2 * m_prediction);
    for (int i = 0; i < 3; ++i) {
      if (std::abs(motion[i]) > ahead[i])
        ahead[i] = motion[i];
      else if (delta[i] < 0)
        ahead[i] = -ahead[i];
    }
    const bool loner = isLoner(proxy);
    if (loner != (proxy->stage == kLoner)) {  // joins or leaves the loners: a fresh leaf there
      box.Expand(btVector3(gDbvtMargin, gDbvtMargin, gDbvtMargin));
      box.SignedExpand(ahead);
      moveToMoving(proxy, loner, box);
      proxy->m_aabbMin = lo;
      proxy->m_aabbMax = hi;
      return;
    }
    btDbvt& tree = loner ? loners : m_sets[0];
    bool reinserted = true;
    if (Intersect(proxy->leaf->volume, box)) {
      reinserted = tree.update(proxy->leaf, box, ahead, gDbvtMargin);
    } else {  // a jump: the leaf starts where the body now is
      box.Expand(btVector3(gDbvtMargin, gDbvtMargin, gDbvtMargin));
      box.SignedExpand(ahead);
      tree.update(proxy->leaf, box);
    }
    if (reinserted) {
      ++m_updates_done;
      m_needcleanup = true;
    }
    proxy->m_aabbMin = lo;
    proxy->m_aabbMax = hi;
    if (loner) return;
    unlink(proxy, m_stageRoots[proxy->stage]);
    proxy->stage = m_stageCurrent;
    linkFirst(proxy, m_stageRoots[m_stageCurrent]);
    return;
  }
  bool reinserted = true;
  if (proxy->stage == kLoner) {
    loners.remove(proxy->leaf);
    proxy->leaf = solids.insert(box, proxy);
    proxy->stage = kMovingSolid;
  } else if (proxy->stage != kMovingSolid) {
    m_sets[proxy->stage == STAGECOUNT ? 1 : 0].remove(proxy->leaf);
    unlink(proxy, m_stageRoots[proxy->stage]);
    proxy->leaf = solids.insert(box, proxy);
    proxy->stage = kMovingSolid;
  } else if (Intersect(proxy->leaf->volume, box)) {
    // The leaf reaches ahead along the motion, as Bullet's moving leaves do.
    const btVector3 delta = lo - proxy->m_aabbMin;
    btVector3 ahead((proxy->m_aabbMax - proxy->m_aabbMin) / 2 * m_prediction);
    for (int i = 0; i < 3; ++i)
      if (delta[i] < 0) ahead[i] = -ahead[i];
    reinserted = solids.update(proxy->leaf, box, ahead);
  } else {
    solids.update(proxy->leaf, box);
  }
  proxy->m_aabbMin = lo;
  proxy->m_aabbMax = hi;
  if (!reinserted) return;
  m_needcleanup = true;
  LeafPairer pairer(*this, proxy);
  m_sets[1].collideTVNoStackAlloc(m_sets[1].m_root, proxy->leaf->volume, walkStack, pairer);
}

bool Broadphase::isLoner(const btDbvtProxy* proxy) {
  if (!matrix) return false;
  const int layer = layerOfGroup(proxy->m_collisionFilterGroup);
  if (lonerLayer < 0 && !matrix->collide(layer, layer)) lonerLayer = layer;
  return layer == lonerLayer;
}

void Broadphase::moveToMoving(btDbvtProxy* proxy, bool loner, const btDbvtVolume& box) {
  if (proxy->stage == kLoner) {
    loners.remove(proxy->leaf);
  } else {
    m_sets[proxy->stage == STAGECOUNT ? 1 : 0].remove(proxy->leaf);
    unlink(proxy, m_stageRoots[proxy->stage]);
  }
  if (loner) {
    proxy->leaf = loners.insert(box, proxy);
    proxy->stage = kLoner;
  } else {
    proxy->leaf = m_sets[0].insert(box, proxy);
    proxy->stage = m_stageCurrent;
    linkFirst(proxy, m_stageRoots[m_stageCurrent]);
  }
  m_needcleanup = true;
}

void Broadphase::regroup(btBroadphaseProxy* absproxy) {
  auto* proxy = static_cast<btDbvtProxy*>(absproxy);
  if (proxy->stage != kLoner || isLoner(proxy)) return;
  const btDbvtVolume box = proxy->leaf->volume;
  moveToMoving(proxy, false, box);
}

void Broadphase::destroyProxy(btBroadphaseProxy* absproxy, btDispatcher* d) {
  auto* proxy = static_cast<btDbvtProxy*>(absproxy);
  if (proxy->stage != kMovingSolid && proxy->stage != kLoner) return btDbvtBroadphase::destroyProxy(absproxy, d);
  (proxy->stage == kLoner ? loners : solids).remove(proxy->leaf);
  m_paircache->removeOverlappingPairsContainingProxy(proxy, d);
  btAlignedFree(proxy);
  m_needcleanup = true;
}

void Broadphase::calculateOverlappingPairs(btDispatcher* d) {
  // Before Bullet's own pass, which drops parted pairs (as many as were found this step, at least).
  solids.optimizeIncremental(1);
  loners.optimizeIncremental(1);
  LeafPairer pairer(*this, nullptr);
  m_sets[0].collideTTpersistentStack(m_sets[0].m_root, solids.m_root, pairer);
  // The loners against everything but themselves (Bullet's pass walks the moving tree against
  // itself and the still one).
  for (const btDbvt* other : {&m_sets[0], &m_sets[1], &solids})
    loners.collideTTpersistentStack(loners.m_root, other->m_root, pairer);
  collide(d);
  performDeferredRemoval(d);
}

void Broadphase::rayTest(const btVector3& from, const btVector3& to, btBroadphaseRayCallback& cb, const btVector3& lo,
                         const btVector3& hi) {
  btDbvtBroadphase::rayTest(from, to, cb, lo, hi);
  RayLeaves leaves(cb);
  for (btDbvt* tree : {&solids, &loners})
    tree->rayTestInternal(tree->m_root, from, to, cb.m_rayDirectionInverse, cb.m_signs, cb.m_lambda_max, lo, hi,
                          m_rayTestStacks[0], leaves);
}

void Broadphase::aabbTest(const btVector3& lo, const btVector3& hi, btBroadphaseAabbCallback& cb) {
  btDbvtBroadphase::aabbTest(lo, hi, cb);
  BoxLeaves leaves(cb);
  for (btDbvt* tree : {&solids, &loners})
    tree->collideTVNoStackAlloc(tree->m_root, btDbvtVolume::FromMM(lo, hi), walkStack, leaves);
}

void Broadphase::getBroadphaseAabb(btVector3& lo, btVector3& hi) const {
  btDbvtBroadphase::getBroadphaseAabb(lo, hi);
  bool any = !m_sets[0].empty() || !m_sets[1].empty();
  for (const btDbvt* tree : {&solids, &loners}) {
    if (tree->empty()) continue;
    if (!any) {
      lo = tree->m_root->volume.Mins();
      hi = tree->m_root->volume.Maxs();
      any = true;
      continue;
    }
    lo.setMin(tree->m_root->volume.Mins());
    hi.setMax(tree->m_root->volume.Maxs());
  }
}

LayerMatrix readLayerMatrix(const Settings& settings) {
  LayerMatrix m;
  const std::vector<std::string> names = settings.getStringList("physics.layers");
  nlohmann::json pairs = nlohmann::json::parse(settings.getJson("physics.ignoreCollisions"), nullptr, false);
  if (!pairs.is_array()) {
    if (settings.has("physics.ignoreCollisions"))
      Debug::logWarning(
          "physics: settings.json: 'physics.ignoreCollisions' is not a list of layer pairs; every layer "
          "collides with every layer");
    return m;
  }
  auto layerOf = [&](const nlohmann::json& v) -> int {
    if (v.is_number_integer()) {
      const auto n = v.get<long long>();
      return n >= 0 && n < 32 ? static_cast<int>(n) : -1;
    }
    if (v.is_string())
      for (std::size_t i = 0; i < names.size() && i < 32; ++i)
        if (!names[i].empty() && names[i] == v.get<std::string>()) return static_cast<int>(i);
    return -1;
  };
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const nlohmann::json& p = pairs[i];
    const int a = p.is_array() && p.size() == 2 ? layerOf(p[0]) : -1;
    const int b = p.is_array() && p.size() == 2 ? layerOf(p[1]) : -1;
    if (a < 0 || b < 0) {
      Debug::logWarning("physics: settings.json: 'physics.ignoreCollisions' entry " + std::to_string(i) + " (" +
                        printable(p.dump()) +
                        ") is not a pair of layer names from 'physics.layers' or numbers 0-31; it is skipped");
      continue;
    }
    m.rows[a] &= ~(1u << b);
    m.rows[b] &= ~(1u << a);
  }
  return m;
}

}  // namespace tri::physics_detail
