// Trigger and collision events, read from Bullet's contact manifolds after each step and never
// from inside Bullet's callbacks. A pair table keyed by the two colliders remembers which pairs
// touched last step: a pair new this step is an enter, a pair gone is a trigger exit. Trigger
// manifolds are cleared after reading, as Bullet never solves their points and would keep stale
// ones. Events are queued first and dispatched afterwards, in a fixed order (manifold order for
// enters, creation order for exits), so a callback that disables a collider cannot upset the walk.
#include <algorithm>

#include "platform/physics/PhysicsInternal.h"

namespace tri {

using physics_detail::ColliderData;
using physics_detail::toGlm;

namespace {

template <class F>
void forEachReceiver(ColliderData& c, F&& fn) {
  auto deliverTo = [&](GameObject& o) {
    if (!o.activeInHierarchy()) return;
    // Index loop: a callback may add components to this object.
    for (std::size_t i = 0; i < o.components().size(); ++i)
      if (auto* b = dynamic_cast<Behaviour*>(o.components()[i].get())) fn(*b);
  };
  GameObject& own = c.owner.gameObject();
  deliverTo(own);
  if (c.body && &c.body->owner.gameObject() != &own) deliverTo(c.body->owner.gameObject());
}

}  // namespace

bool ColliderData::wantsEvents() {
  GameObject& own = owner.gameObject();
  GameObject* bodyObject = body && &body->owner.gameObject() != &own ? &body->owner.gameObject() : nullptr;
  const std::size_t counts = own.components().size() * 1024 + (bodyObject ? bodyObject->components().size() : 0);
  if (counts == componentCounts) return listens;
  componentCounts = counts;
  auto any = [](GameObject* o) {
    if (o)
      for (const auto& c : o->components())
        if (dynamic_cast<Behaviour*>(c.get()) && !dynamic_cast<Collider*>(c.get()) &&
            !dynamic_cast<Rigidbody*>(c.get()))
          return true;
    return false;
  };
  listens = any(&own) || any(bodyObject);
  return listens;
}

void PhysicsWorld::Impl::collectEvents() {
  ++stamp;
  events.clear();
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int np = m->getNumContacts();
    if (np == 0) continue;
    const btCollisionObject* oa = m->getBody0();
    const btCollisionObject* ob = m->getBody1();
    const bool trigger =
        ((oa->getCollisionFlags() | ob->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
    int best = 0;
    for (int k = 1; k < np; ++k)
      if (m->getContactPoint(k).getDistance() < m->getContactPoint(best).getDistance()) best = k;
    const btManifoldPoint pt = m->getContactPoint(best);
    // Trigger points are never solved, so Bullet would keep them until they drift apart far
    // enough; clearing them each step means an exit shows in the step it happens.
    if (trigger) m->clearManifold();
    ColliderData* ca = colliderOf(oa, pt.m_index0);
    ColliderData* cb = colliderOf(ob, pt.m_index1);
    if (!ca || !cb || ca == cb) continue;
    // Nobody to tell: no bookkeeping (a listener added later hears the pair as new).
    if (!ca->wantsEvents() && !cb->wantsEvents()) continue;
    if (!trigger) {
      const bool anyDynamic = (ca->body && !ca->body->built.isKinematic) || (cb->body && !cb->body->built.isKinematic);
      if (!anyDynamic) continue;
    }
    const PairKey key = keyOf(&ca->owner, &cb->owner);
    auto it = pairs.find(key);
    if (it != pairs.end()) {
      if (trigger && pt.getDistance() > 0 && it->second.stamp != stamp) continue;
      it->second.stamp = stamp;
      continue;
    }
    // Solid points within Bullet's contact margin count: the solver already acts on them, so the
    // step that first has one is the step of impact (a step later the bodies have slowed).
    if (trigger && pt.getDistance() > 0) continue;
    pairs.emplace(key, PairState{stamp, trigger, false});
    Event e{trigger ? EventKind::TriggerEnter : EventKind::CollisionEnter,
            key,
            Handle<Collider>(&ca->owner),
            Handle<Collider>(&cb->owner),
            (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f,
            pt.m_normalWorldOnB,
            ca->body ? ca->body->stepStartVelocity : btVector3(0, 0, 0),
            cb->body ? cb->body->stepStartVelocity : btVector3(0, 0, 0)};
    events.push_back(std::move(e));
  }
  const std::size_t firstExit = events.size();
  for (auto it = pairs.begin(); it != pairs.end();) {
    if (it->second.stamp == stamp) {
      ++it;
      continue;
    }
    if (it->second.trigger && it->second.announced) {
      auto* a = const_cast<Collider*>(it->first.a);
      auto* b = const_cast<Collider*>(it->first.b);
      if (b->creationIndex() < a->creationIndex()) std::swap(a, b);
      events.push_back(
          Event{EventKind::TriggerExit, it->first, Handle<Collider>(a), Handle<Collider>(b), {}, {}, {}, {}});
    }
    it = pairs.erase(it);
  }
  // The table's order depends on addresses; exits go out in creation order so runs repeat exactly.
  std::sort(events.begin() + static_cast<std::ptrdiff_t>(firstExit), events.end(), [](const Event& x, const Event& y) {
    const auto xa = x.a.get()->creationIndex(), ya = y.a.get()->creationIndex();
    return xa != ya ? xa < ya : x.b.get()->creationIndex() < y.b.get()->creationIndex();
  });
}

void PhysicsWorld::Impl::dispatchEvents() {
  // Index loop: callbacks never add to this list, but they may disable colliders, whose
  // queued events are then skipped.
  for (std::size_t i = 0; i < events.size() && !tornDown; ++i) {
    Event& e = events[i];
    Collider* a = e.a.get();
    Collider* b = e.b.get();
    if (!a || !b) continue;
    ColliderData& da = ColliderData::of(*a);
    ColliderData& db = ColliderData::of(*b);
    switch (e.kind) {
      case EventKind::TriggerEnter: {
        if (da.world != this || db.world != this) break;
        auto it = pairs.find(e.key);
        if (it == pairs.end()) break;
        it->second.announced = true;
        forEachReceiver(da, [&](Behaviour& r) { Scene::guarded(r, "OnTriggerEnter", [&] { r.OnTriggerEnter(*b); }); });
        if (db.world != this) break;
        forEachReceiver(db, [&](Behaviour& r) { Scene::guarded(r, "OnTriggerEnter", [&] { r.OnTriggerEnter(*a); }); });
        break;
      }
      case EventKind::TriggerExit:
        // The other side may have been disabled by an earlier callback; its exit is still due.
        if (da.world == this)
          forEachReceiver(da, [&](Behaviour& r) { Scene::guarded(r, "OnTriggerExit", [&] { r.OnTriggerExit(*b); }); });
        if (db.world == this)
          forEachReceiver(db, [&](Behaviour& r) { Scene::guarded(r, "OnTriggerExit", [&] { r.OnTriggerExit(*a); }); });
        break;
      case EventKind::CollisionEnter: {
        if (da.world != this || db.world != this) break;
        Collision ca;
        ca.collider = b;
        ca.rigidbody = db.body ? &db.body->owner : nullptr;
        ca.contact.point = toGlm(e.point);
        ca.contact.normal = toGlm(e.normalOnB);
        ca.relativeVelocity = toGlm(e.velB - e.velA);
        Collision cb;
        cb.collider = a;
        cb.rigidbody = da.body ? &da.body->owner : nullptr;
        cb.contact.point = ca.contact.point;
        cb.contact.normal = -ca.contact.normal;
        cb.relativeVelocity = -ca.relativeVelocity;
        forEachReceiver(da,
                        [&](Behaviour& r) { Scene::guarded(r, "OnCollisionEnter", [&] { r.OnCollisionEnter(ca); }); });
        if (db.world != this || da.world != this) break;
        forEachReceiver(db,
                        [&](Behaviour& r) { Scene::guarded(r, "OnCollisionEnter", [&] { r.OnCollisionEnter(cb); }); });
        break;
      }
    }
  }
  events.clear();
}

void PhysicsWorld::Impl::endPairsOf(ColliderData& c) {
  std::vector<Handle<Collider>> exits;
  for (auto it = pairs.begin(); it != pairs.end();) {
    if (it->first.a != &c.owner && it->first.b != &c.owner) {
      ++it;
      continue;
    }
    if (it->second.trigger && it->second.announced)
      exits.emplace_back(const_cast<Collider*>(it->first.a == &c.owner ? it->first.b : it->first.a));
    it = pairs.erase(it);
  }
  if (tornDown) return;
  std::sort(exits.begin(), exits.end(), [](const Handle<Collider>& x, const Handle<Collider>& y) {
    return x.get()->creationIndex() < y.get()->creationIndex();
  });
  for (auto& h : exits) {
    Collider* other = h.get();
    if (!other || ColliderData::of(*other).world != this) continue;
    forEachReceiver(ColliderData::of(*other),
                    [&](Behaviour& r) { Scene::guarded(r, "OnTriggerExit", [&] { r.OnTriggerExit(c.owner); }); });
  }
}

}  // namespace tri
