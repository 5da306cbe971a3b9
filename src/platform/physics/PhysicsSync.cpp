// Keeping Bullet in step with the scene: colliders and rigid bodies say when they are added,
// removed or moved, and the world queues them; sync() applies the queue before a step or a query.
// A static collider is its own btCollisionObject; a body's solid colliders form its shape (the
// collider's shape directly when there is one centred collider on the body's object, else a
// compound); a trigger is always its own object, carried along by its body. Assumes every change
// reaches the world through a transform notice or the components' setters, or is caught by the
// field comparison at the start of each step.
#include <algorithm>
#include <cmath>

#include "platform/core/EngineCore.h"
#include "platform/physics/PhysicsInternal.h"

namespace tri {

using physics_detail::BodyData;
using physics_detail::ColliderData;
using physics_detail::ShapeKind;
using physics_detail::ShapeParams;
using physics_detail::toBt;
namespace pd = physics_detail;

namespace {

constexpr float kMinExtent = 1e-3f;
// Bullet's defaults (0.8 m/s, 1 rad/s) put slowly rolling bodies to sleep; these keep them awake
// until they have really come to rest.
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;

Vector3 absScale(const Transform& t) { return glm::abs(t.worldScale()); }

bool nearlyEqual(const btTransform& a, const btTransform& b) {
  return (a.getOrigin() - b.getOrigin()).length2() < 1e-12f &&
         std::abs(std::abs(a.getRotation().dot(b.getRotation())) - 1.0f) < 1e-7f;
}

bool isIdentity(const btTransform& t) { return nearlyEqual(t, btTransform::getIdentity()); }

// Bullet damps as v ← v · (1 − d)^dt; this turns the engine's v ← v / (1 + drag · dt) into that d.
float bulletDamping(float drag, float dt) {
  if (!(drag > 0) || !(dt > 0)) return 0;
  float keep = std::pow(1.0f / (1.0f + drag * dt), 1.0f / dt);
  return std::clamp(1.0f - keep, 0.0f, 1.0f);
}

}  // namespace

ShapeParams ColliderData::currentParams() const {
  ShapeParams p;
  if (size) p.size = *size;
  if (radius) p.radius = *radius;
  if (height) p.height = *height;
  if (direction) p.direction = *direction;
  p.center = owner.center;
  p.scale = absScale(owner.transform());
  p.trigger = owner.isTrigger;
  return p;
}

btTransform ColliderData::shapeWorld() const {
  if (object) return object->getWorldTransform();
  if (body && body->rb) return body->shifted ? body->rb->getWorldTransform() : body->rb->getWorldTransform() * local;
  return btTransform::getIdentity();
}

bool ColliderData::contains(const btVector3& worldPoint) const {
  const btVector3 p = shapeWorld().invXform(worldPoint);
  constexpr float eps = 1e-4f;
  switch (solidKind) {
    case ShapeKind::Box:
      return std::abs(p.x()) <= half.x() + eps && std::abs(p.y()) <= half.y() + eps &&
             std::abs(p.z()) <= half.z() + eps;
    case ShapeKind::Sphere:
      return p.length2() <= (solidRadius + eps) * (solidRadius + eps);
    case ShapeKind::Capsule: {
      btVector3 q = p;
      q[axis] -= std::clamp(p[axis], -halfSegment, halfSegment);
      return q.length2() <= (solidRadius + eps) * (solidRadius + eps);
    }
  }
  return false;
}

int BodyData::proxyGroup() const {
  if (compound) return pd::kBodySolid | pd::kLayerPerChild | pd::layerBits(owner.gameObject().layer());
  return pd::kBodySolid | (solids.empty() ? 0 : pd::layerBits(solids[0]->builtLayer));
}

void PhysicsWorld::Impl::queue(ColliderData& c) {
  if (!c.queued) {
    c.queued = true;
    dirtyColliders.push_back(&c);
  }
}

void PhysicsWorld::Impl::queue(BodyData& b) {
  if (!b.queued) {
    b.queued = true;
    dirtyBodies.push_back(&b);
  }
}

void PhysicsWorld::Impl::addCollider(ColliderData& c) {
  c.world = this;
  c.slot = colliders.size();
  colliders.push_back(&c);
  if (auto* box = dynamic_cast<BoxCollider*>(&c.owner)) {
    c.kind = ShapeKind::Box;
    c.size = &box->size;
  } else if (auto* sphere = dynamic_cast<SphereCollider*>(&c.owner)) {
    c.kind = ShapeKind::Sphere;
    c.radius = &sphere->radius;
  } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(&c.owner)) {
    c.kind = ShapeKind::Capsule;
    c.radius = &capsule->radius;
    c.height = &capsule->height;
    c.direction = &capsule->direction;
  }
  c.needsPlace = true;
  queue(c);
}

void PhysicsWorld::Impl::removeCollider(ColliderData& c) {
  if (c.world != this) return;
  endPairsOf(c);
  if (c.queued) {
    dirtyColliders.erase(std::remove(dirtyColliders.begin(), dirtyColliders.end(), &c), dirtyColliders.end());
    c.queued = false;
  }
  unplace(c);
  c.shape.reset();
  colliders[c.slot] = colliders.back();
  colliders[c.slot]->slot = c.slot;
  colliders.pop_back();
  c.world = nullptr;
  c.needsPlace = c.poseDirty = false;
}

void PhysicsWorld::Impl::addBody(BodyData& b) {
  b.world = this;
  b.slot = bodies.size();
  bodies.push_back(&b);
  b.rebuild = true;
  queue(b);
  // Colliders already enabled below this body may now belong to it. Walked in place: a bullet
  // copied many times a second would otherwise make a list each time.
  auto visit = [&](auto& self, const Transform& t) -> void {
    for (const auto& component : t.gameObject().components())
      if (auto* c = dynamic_cast<Collider*>(component.get())) {
        ColliderData& d = ColliderData::of(*c);
        if (d.world == this) {
          d.needsPlace = true;
          queue(d);
        }
      }
    for (const Transform* child : t.children()) self(self, *child);
  };
  visit(visit, b.owner.transform());
}

void PhysicsWorld::Impl::removeBody(BodyData& b) {
  if (b.world != this) return;
  bodyLayersDirty = true;
  if (b.boundsStale) {
    staleBounds.erase(std::remove(staleBounds.begin(), staleBounds.end(), &b), staleBounds.end());
    b.boundsStale = false;
  }
  // Its colliders fall back to static (or to an ancestor's body) at the next sync.
  auto release = [&](std::vector<ColliderData*>& list) {
    for (ColliderData* c : list) {
      unplace(*c);
      c->needsPlace = true;
      queue(*c);
    }
  };
  // Released from lists of the world's own (unplace edits the body's), so no list is made per removal.
  releasing.assign(b.solids.begin(), b.solids.end());
  release(releasing);
  releasing.assign(b.triggers.begin(), b.triggers.end());
  release(releasing);
  releasing.clear();
  if (b.inWorld) world.removeRigidBody(b.rb.get());
  unindexLeaf(b.queryLeaf);
  b.inWorld = false;
  b.rb.reset();
  b.compound.reset();
  b.ghost.reset();
  b.solids.clear();
  b.triggers.clear();
  if (b.queued) {
    dirtyBodies.erase(std::remove(dirtyBodies.begin(), dirtyBodies.end(), &b), dirtyBodies.end());
    b.queued = false;
  }
  if (b.forced) {
    forcedBodies.erase(std::remove(forcedBodies.begin(), forcedBodies.end(), &b), forcedBodies.end());
    b.forced = false;
    b.accel = b.dv = btVector3(0, 0, 0);
  }
  bodies[b.slot] = bodies.back();
  bodies[b.slot]->slot = b.slot;
  bodies.pop_back();
  b.world = nullptr;
}

void PhysicsWorld::Impl::colliderMoved(ColliderData& c) {
  if (writingBack && c.body == writingBack) return;
  c.poseDirty = true;
  queue(c);
}

void PhysicsWorld::Impl::bodyMoved(BodyData& b) {
  b.teleport = true;
  queue(b);
}

BodyData* PhysicsWorld::Impl::findBody(ColliderData& c) const {
  for (Transform* t = &c.owner.transform(); t; t = t->parent())
    for (const auto& comp : t->gameObject().components())
      if (auto* r = dynamic_cast<Rigidbody*>(comp.get())) {
        BodyData& d = BodyData::of(*r);
        if (d.world == this) return &d;
      }
  return nullptr;
}

btTransform PhysicsWorld::Impl::localPose(ColliderData& c, BodyData& b) const {
  const Transform& ct = c.owner.transform();
  const Transform& bt = b.owner.transform();
  if (&ct == &bt) return btTransform(btQuaternion::getIdentity(), toBt(c.owner.center * absScale(ct)));
  const Quaternion inv = glm::inverse(bt.rotation());
  const Vector3 origin = inv * (ct.transformPoint(c.owner.center) - bt.position());
  return btTransform(toBt(glm::normalize(inv * ct.rotation())), toBt(origin));
}

void PhysicsWorld::Impl::buildShape(ColliderData& c) {
  const ShapeParams p = c.currentParams();
  c.built = p;
  const Vector3 s = p.scale;
  switch (c.kind) {
    case ShapeKind::Box: {
      Vector3 h = glm::max(glm::abs(p.size * s) * 0.5f, Vector3(kMinExtent));
      auto box = std::make_unique<btBoxShape>(toBt(h));
      // Bullet keeps the margin inside the box; a margin wider than a thin box would turn it inside out.
      box->setMargin(std::min(0.04f, 0.2f * std::min({h.x, h.y, h.z})));
      c.shape = std::move(box);
      c.solidKind = ShapeKind::Box;
      c.half = toBt(h);
      break;
    }
    case ShapeKind::Sphere: {
      float r = std::max(std::abs(p.radius) * std::max({s.x, s.y, s.z}), kMinExtent);
      c.shape = std::make_unique<btSphereShape>(r);
      c.solidKind = ShapeKind::Sphere;
      c.solidRadius = r;
      break;
    }
    case ShapeKind::Capsule: {
      int axis = std::clamp(p.direction, 0, 2);
      float along = s[axis];
      float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
      float r = std::max(std::abs(p.radius) * across, kMinExtent);
      float segment = std::abs(p.height) * along - 2 * r;
      c.solidRadius = r;
      c.axis = axis;
      if (segment <= 0) {
        c.shape = std::make_unique<btSphereShape>(r);
        c.solidKind = ShapeKind::Sphere;
      } else {
        if (axis == 0)
          c.shape = std::make_unique<btCapsuleShapeX>(r, segment);
        else if (axis == 1)
          c.shape = std::make_unique<btCapsuleShape>(r, segment);
        else
          c.shape = std::make_unique<btCapsuleShapeZ>(r, segment);
        c.solidKind = ShapeKind::Capsule;
        c.halfSegment = segment * 0.5f;
      }
      break;
    }
  }
}

void PhysicsWorld::Impl::unplace(ColliderData& c) {
  if (!c.placed) return;
  bodyLayersDirty = true;
  unindexStatic(c);
  unindexLeaf(c.bodyLeaf);
  if (c.object) {
    world.removeCollisionObject(c.object.get());
    c.object.reset();
  }
  if (BodyData* b = c.body) {
    auto& list = c.built.trigger ? b->triggers : b->solids;
    list.erase(std::remove(list.begin(), list.end(), &c), list.end());
    if (!c.built.trigger) {
      // The body's shape refers to this collider's shape: take the body out until it is rebuilt.
      if (b->inWorld) world.removeRigidBody(b->rb.get());
      unindexLeaf(b->queryLeaf);
      b->inWorld = false;
      if (b->rb) b->rb->setCollisionShape(nullptr);
      b->compound.reset();
      b->rebuild = true;
      queue(*b);
    }
  }
  c.body = nullptr;
  c.childIndex = -1;
  c.placed = false;
}

void PhysicsWorld::Impl::placeTriggerCarrier(ColliderData& c) {
  auto obj = std::make_unique<btCollisionObject>();
  obj->setCollisionShape(c.shape.get());
  obj->setUserPointer(&c);
  obj->setUserIndex(pd::kKindCollider);
  int flags = btCollisionObject::CF_NO_CONTACT_RESPONSE;
  flags |= c.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  obj->setCollisionFlags(flags);
  // Always active, so a resting body inside is still seen every step.
  obj->forceActivationState(DISABLE_DEACTIVATION);
  const Transform& t = c.owner.transform();
  obj->setWorldTransform(btTransform(toBt(t.rotation()), toBt(t.transformPoint(c.owner.center))));
  world.addCollisionObject(obj.get(), (c.body ? pd::kBodyTrigger : pd::kStaticTrigger) | pd::layerBits(c.builtLayer),
                           c.body ? pd::kMaskBodyTrigger : pd::kMaskStaticTrigger);
  c.object = std::move(obj);
  if (c.body)
    indexBodyObject(c.object.get(), c.bodyLeaf);
  else
    indexStatic(c);
}

void PhysicsWorld::Impl::place(ColliderData& c) {
  bodyLayersDirty = true;
  c.body = findBody(c);
  c.builtParented = c.owner.transform().parent() != nullptr;
  c.builtLayer = c.layer();
  c.componentCounts = ~std::size_t(0);
  if (!c.shape || c.currentParams() != c.built) buildShape(c);
  if (c.body) c.local = localPose(c, *c.body);
  if (c.built.trigger) {
    placeTriggerCarrier(c);
    if (c.body) c.body->triggers.push_back(&c);
  } else if (c.body) {
    c.body->solids.push_back(&c);
    c.body->rebuild = true;
    queue(*c.body);
  } else {
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(c.shape.get());
    obj->setUserPointer(&c);
    obj->setUserIndex(pd::kKindCollider);
    obj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    const Transform& t = c.owner.transform();
    obj->setWorldTransform(btTransform(toBt(t.rotation()), toBt(t.transformPoint(c.owner.center))));
    world.addCollisionObject(obj.get(), pd::kStaticSolid | pd::layerBits(c.builtLayer), pd::kMaskStaticSolid);
    obj->setActivationState(ISLAND_SLEEPING);
    c.object = std::move(obj);
    indexStatic(c);
  }
  c.placed = true;
}

void PhysicsWorld::Impl::syncCollider(ColliderData& c) {
  // A collider on its body's own object moves with the body (whose own notice moves it) and keeps
  // its place in it: only a change of scale needs work.
  if (!c.needsPlace && c.poseDirty && c.placed && c.body && &c.body->owner.gameObject() == &c.owner.gameObject() &&
      absScale(c.owner.transform()) == c.built.scale) {
    c.poseDirty = false;
    return;
  }
  if (!c.needsPlace && c.poseDirty) {
    // A move may also be a re-parenting (new owning body) or a change of scale (new shape). An
    // object that had no parent when placed and still has none can have gained no body by moving
    // (a body added to the object itself re-places its colliders), so the walk is skipped for it.
    const Transform& t = c.owner.transform();
    const bool sameRoot = !c.builtParented && !t.parent();
    if ((!sameRoot && findBody(c) != c.body) || absScale(t) != c.built.scale) c.needsPlace = true;
  }
  if (c.needsPlace) {
    unplace(c);
    place(c);
  } else if (c.poseDirty && c.placed) {
    if (!c.body) {
      const Transform& t = c.owner.transform();
      c.object->setWorldTransform(btTransform(toBt(t.rotation()), toBt(t.transformPoint(c.owner.center))));
      world.updateSingleAabb(c.object.get());
      c.moving = true;
      indexStatic(c);
    } else {
      btTransform local = localPose(c, *c.body);
      if (!nearlyEqual(local, c.local)) {
        c.local = local;
        if (c.built.trigger) {
          const Transform& t = c.owner.transform();
          c.object->setWorldTransform(btTransform(toBt(t.rotation()), toBt(t.transformPoint(c.owner.center))));
          world.updateSingleAabb(c.object.get());
          indexBodyObject(c.object.get(), c.bodyLeaf);
        } else if (c.body->compound && c.childIndex >= 0) {
          c.body->compound->updateChildTransform(c.childIndex, local, true);
          if (c.body->inWorld) world.updateSingleAabb(c.body->rb.get());
          indexBody(*c.body);
        } else {
          c.body->rebuild = true;
          queue(*c.body);
        }
      }
    }
  }
  c.needsPlace = c.poseDirty = false;
}

void PhysicsWorld::Impl::rebuildBody(BodyData& b) {
  bodyLayersDirty = true;
  btVector3 lin(0, 0, 0), ang(0, 0, 0);
  if (b.rb) {
    lin = b.rb->getLinearVelocity();
    ang = b.rb->getAngularVelocity();
    if (b.inWorld) world.removeRigidBody(b.rb.get());
    b.inWorld = false;
  }
  const Rigidbody& r = b.owner;
  b.built = b.currentProps();
  b.compound.reset();
  b.shifted = false;
  b.shift = btTransform::getIdentity();
  btCollisionShape* shape = nullptr;
  for (ColliderData* c : b.solids) c->local = localPose(*c, b);
  if (b.solids.empty()) {
    if (!b.ghost) b.ghost = std::make_unique<btSphereShape>(0.1f);
    shape = b.ghost.get();
  } else if (b.solids.size() == 1 && (isIdentity(b.solids[0]->local) || b.built.isKinematic)) {
    // One centred collider on the body's own object: its shape directly, as cheap as raw Bullet.
    // A kinematic body's single collider off its origin too, with Bullet's body moved onto it.
    shape = b.solids[0]->shape.get();
    b.solids[0]->childIndex = 0;
    if (!isIdentity(b.solids[0]->local)) {
      b.shifted = true;
      b.shift = b.solids[0]->local;
    }
  } else {
    b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
    for (std::size_t i = 0; i < b.solids.size(); ++i) {
      b.compound->addChildShape(b.solids[i]->local, b.solids[i]->shape.get());
      b.solids[i]->childIndex = static_cast<int>(i);
    }
    shape = b.compound.get();
  }
  const bool kinematic = r.isKinematic;
  const float mass = kinematic ? 0.0f : std::max(r.mass, 1e-6f);
  btVector3 inertia(0, 0, 0);
  if (!kinematic) shape->calculateLocalInertia(mass, inertia);
  if (!b.rb) {
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    b.rb = std::make_unique<btRigidBody>(info);
    b.rb->setUserPointer(&b);
    b.rb->setUserIndex(pd::kKindBody);
  } else {
    b.rb->setCollisionShape(shape);
    b.rb->setMassProps(mass, inertia);
  }
  const Transform& t = r.transform();
  btTransform pose(toBt(t.rotation()), toBt(t.position()));
  const btTransform rbPose = b.rbPose(pose);
  b.rb->setWorldTransform(rbPose);
  b.rb->setInterpolationWorldTransform(rbPose);
  int flags =
      b.rb->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  b.rb->setCollisionFlags(flags);
  b.rb->setFlags(r.useGravity ? 0 : BT_DISABLE_WORLD_GRAVITY);
  b.rb->setSleepingThresholds(kSleepLinear, kSleepAngular);
  world.addRigidBody(b.rb.get(), b.proxyGroup(), b.solids.empty() ? 0 : pd::kMaskBodySolid);
  b.lastWritten = pose;
  b.lastRotation = t.rotation();
  b.inWorld = true;
  b.teleport = false;
  applyProps(b);
  if (kinematic) {
    b.rb->forceActivationState(DISABLE_DEACTIVATION);
    b.rb->setLinearVelocity(btVector3(0, 0, 0));
    b.rb->setAngularVelocity(btVector3(0, 0, 0));
  } else {
    b.rb->forceActivationState(ACTIVE_TAG);
    b.rb->activate(true);
    b.rb->setLinearVelocity(lin);
    b.rb->setAngularVelocity(r.freezeRotation ? btVector3(0, 0, 0) : ang);
  }
  b.rb->updateInertiaTensor();
  for (ColliderData* c : b.triggers) {
    c->object->setWorldTransform(pose * c->local);
    world.updateSingleAabb(c->object.get());
  }
  indexBody(b);
}

// Settings that need no rebuild: gravity, damping, rotation freeze.
void PhysicsWorld::Impl::applyProps(BodyData& b) {
  const Rigidbody& r = b.owner;
  b.built.useGravity = r.useGravity;
  b.built.drag = r.drag;
  b.built.angularDrag = r.angularDrag;
  b.built.freezeRotation = r.freezeRotation;
  if (!b.rb) return;
  b.rb->setFlags(r.useGravity ? 0 : BT_DISABLE_WORLD_GRAVITY);
  b.rb->setGravity(r.useGravity ? world.getGravity() : btVector3(0, 0, 0));
  const float dt = EngineCore::tryCurrent() ? EngineCore::tryCurrent()->clock().fixedDeltaTime : 0.02f;
  b.rb->setDamping(bulletDamping(r.drag, dt), bulletDamping(r.angularDrag, dt));
  b.rb->setAngularFactor(r.freezeRotation ? 0.0f : 1.0f);
  if (r.freezeRotation) b.rb->setAngularVelocity(btVector3(0, 0, 0));
  if (!b.built.isKinematic) b.rb->activate(true);
}

void PhysicsWorld::Impl::syncBody(BodyData& b) {
  if (b.rebuild) {
    b.rebuild = false;
    rebuildBody(b);
  } else if (b.teleport && b.rb) {
    const Transform& t = b.owner.transform();
    btTransform pose(toBt(t.rotation()), toBt(t.position()));
    const btTransform rbPose = b.rbPose(pose);
    b.rb->setWorldTransform(rbPose);
    b.rb->setInterpolationWorldTransform(rbPose);
    b.lastWritten = pose;
    b.lastRotation = t.rotation();
    if (!b.built.isKinematic) {
      b.rb->activate(true);
      b.rb->updateInertiaTensor();  // the step keeps it only while the body does not turn
    }
    for (ColliderData* c : b.triggers) c->object->setWorldTransform(pose * c->local);
    // The step brings the bounds up to date (once, however often it moved), or a query of
    // Bullet's broadphase before then (flushBounds).
    if (!b.boundsStale) {
      b.boundsStale = true;
      staleBounds.push_back(&b);
    }
    indexBody(b);
  }
  b.teleport = false;
}

void PhysicsWorld::Impl::flushBounds(bool activeOnesToo) {
  for (BodyData* b : staleBounds) {
    if (!b->boundsStale) continue;
    b->boundsStale = false;
    if (b->inWorld && (activeOnesToo || !b->dynamic() || !b->rb->isActive())) world.updateSingleAabb(b->rb.get());
    for (ColliderData* c : b->triggers) world.updateSingleAabb(c->object.get());
  }
  staleBounds.clear();
}

void PhysicsWorld::Impl::sync() {
  if (dirtyColliders.empty() && dirtyBodies.empty()) return;
  pd::ScopedTimer timer(timing, timings.sync);
  if (!dirtyColliders.empty()) {
    for (std::size_t i = 0; i < dirtyColliders.size(); ++i) {
      ColliderData& c = *dirtyColliders[i];
      c.queued = false;
      syncCollider(c);
    }
    dirtyColliders.clear();
  }
  if (!dirtyBodies.empty()) {
    for (std::size_t i = 0; i < dirtyBodies.size(); ++i) {
      BodyData& b = *dirtyBodies[i];
      b.queued = false;
      syncBody(b);
    }
    dirtyBodies.clear();
  }
}

ColliderData* PhysicsWorld::Impl::colliderOf(const btCollisionObject* o, int childIndex) const {
  if (o->getUserIndex() == pd::kKindCollider) return static_cast<ColliderData*>(o->getUserPointer());
  if (o->getUserIndex() != pd::kKindBody) return nullptr;
  auto* b = static_cast<BodyData*>(o->getUserPointer());
  if (b->solids.empty()) return nullptr;
  if (!b->compound) return b->solids[0];
  if (childIndex < 0 || childIndex >= static_cast<int>(b->solids.size())) childIndex = 0;
  return b->solids[static_cast<std::size_t>(childIndex)];
}

}  // namespace tri
