#include "platform/physics/PhysicsWorld.h"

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
using physics_detail::toGlm;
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

// ---- ColliderData -------------------------------------------------------------------------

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
  if (body && body->rb) return body->rb->getWorldTransform() * local;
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

int BodyData::proxyGroup() const {
  if (compound) return pd::kBodySolid | pd::kLayerPerChild;
  return pd::kBodySolid | (solids.empty() ? 0 : pd::layerBits(solids[0]->builtLayer));
}

// ---- world ------------------------------------------------------------------------------

PhysicsWorld::Impl::Impl(Scene& s, bool hit) : scene(s), hitTriggers(hit) {
  world.setGravity(toBt(Physics::gravity()));
  // Static colliders only move when a component moves them, and then their bounds are updated
  // on the spot; recomputing every static bound each step would be wasted.
  world.setForceUpdateAllAabbs(false);
}

PhysicsWorld::Impl::~Impl() {
  tornDown = true;
  for (ColliderData* c : colliders) {
    unplace(*c);
    c->shape.reset();
    c->world = nullptr;
  }
  for (BodyData* b : bodies) {
    if (b->inWorld) world.removeRigidBody(b->rb.get());
    b->inWorld = false;
    b->rb.reset();
    b->compound.reset();
    b->ghost.reset();
    b->solids.clear();
    b->triggers.clear();
    b->world = nullptr;
  }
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
  // Colliders already enabled below this body may now belong to it.
  for (Collider* c : b.owner.gameObject().getComponentsInChildren<Collider>()) {
    ColliderData& d = ColliderData::of(*c);
    if (d.world == this) {
      d.needsPlace = true;
      queue(d);
    }
  }
}

void PhysicsWorld::Impl::removeBody(BodyData& b) {
  if (b.world != this) return;
  // Its colliders fall back to static (or to an ancestor's body) at the next sync.
  auto release = [&](std::vector<ColliderData*>& list) {
    for (ColliderData* c : list) {
      unplace(*c);
      c->needsPlace = true;
      queue(*c);
    }
  };
  std::vector<ColliderData*> solids = b.solids, triggers = b.triggers;
  release(solids);
  release(triggers);
  if (b.inWorld) world.removeRigidBody(b.rb.get());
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
}

void PhysicsWorld::Impl::place(ColliderData& c) {
  c.body = findBody(c);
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
  }
  c.placed = true;
}

void PhysicsWorld::Impl::syncCollider(ColliderData& c) {
  if (!c.needsPlace && c.poseDirty) {
    // A move may also be a re-parenting (new owning body) or a change of scale (new shape).
    if (findBody(c) != c.body || absScale(c.owner.transform()) != c.built.scale) c.needsPlace = true;
  }
  if (c.needsPlace) {
    unplace(c);
    place(c);
  } else if (c.poseDirty && c.placed) {
    if (!c.body) {
      const Transform& t = c.owner.transform();
      c.object->setWorldTransform(btTransform(toBt(t.rotation()), toBt(t.transformPoint(c.owner.center))));
      world.updateSingleAabb(c.object.get());
    } else {
      btTransform local = localPose(c, *c.body);
      if (!nearlyEqual(local, c.local)) {
        c.local = local;
        if (c.built.trigger) {
          const Transform& t = c.owner.transform();
          c.object->setWorldTransform(btTransform(toBt(t.rotation()), toBt(t.transformPoint(c.owner.center))));
          world.updateSingleAabb(c.object.get());
        } else if (c.body->compound && c.childIndex >= 0) {
          c.body->compound->updateChildTransform(c.childIndex, local, true);
          if (c.body->inWorld) world.updateSingleAabb(c.body->rb.get());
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
  btCollisionShape* shape = nullptr;
  for (ColliderData* c : b.solids) c->local = localPose(*c, b);
  if (b.solids.empty()) {
    if (!b.ghost) b.ghost = std::make_unique<btSphereShape>(0.1f);
    shape = b.ghost.get();
  } else if (b.solids.size() == 1 && isIdentity(b.solids[0]->local)) {
    // One centred collider on the body's own object: its shape directly, as cheap as raw Bullet.
    shape = b.solids[0]->shape.get();
    b.solids[0]->childIndex = 0;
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
  b.rb->setWorldTransform(pose);
  b.rb->setInterpolationWorldTransform(pose);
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
    b.rb->setWorldTransform(pose);
    b.rb->setInterpolationWorldTransform(pose);
    b.lastWritten = pose;
    b.lastRotation = t.rotation();
    if (!b.built.isKinematic) b.rb->activate(true);
    if (b.inWorld) world.updateSingleAabb(b.rb.get());
    for (ColliderData* c : b.triggers) {
      c->object->setWorldTransform(pose * c->local);
      world.updateSingleAabb(c->object.get());
    }
  }
  b.teleport = false;
}

void PhysicsWorld::Impl::sync() {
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

void PhysicsWorld::Impl::step(float dt) {
  // Components may write collider and body fields directly; such changes apply from this step on.
  for (ColliderData* c : colliders)
    if (c->placed &&
        (c->owner.isTrigger != c->built.trigger || c->owner.center != c->built.center ||
         (c->size && *c->size != c->built.size) || (c->radius && *c->radius != c->built.radius) ||
         (c->height && *c->height != c->built.height) || (c->direction && *c->direction != c->built.direction))) {
      c->needsPlace = true;
      queue(*c);
    } else if (c->placed && c->layer() != c->builtLayer) {
      c->builtLayer = c->layer();
      if (c->object) {
        btBroadphaseProxy* proxy = c->object->getBroadphaseHandle();
        proxy->m_collisionFilterGroup =
            (proxy->m_collisionFilterGroup & ((1 << pd::kLayerShift) - 1)) | pd::layerBits(c->builtLayer);
      } else if (c->body && c->body->inWorld) {
        c->body->rb->getBroadphaseHandle()->m_collisionFilterGroup = c->body->proxyGroup();
      }
    }
  for (BodyData* b : bodies) {
    if (b->rb) b->stepStartVelocity = b->rb->getLinearVelocity();
    const BodyData::Props now = b->currentProps();
    if (now == b->built) continue;
    if (now.isKinematic != b->built.isKinematic || now.mass != b->built.mass) {
      b->rebuild = true;
      queue(*b);
    } else {
      applyProps(*b);
    }
  }
  sync();

  for (BodyData* b : forcedBodies) {
    if (b->dynamic()) {
      b->rb->setLinearVelocity(b->rb->getLinearVelocity() + b->dv + b->accel * dt);
      b->stepStartVelocity = b->rb->getLinearVelocity();
      b->rb->activate(true);
    }
    b->accel = b->dv = btVector3(0, 0, 0);
    b->forced = false;
  }
  forcedBodies.clear();

  world.stepSimulation(dt, 0, dt);

  for (BodyData* b : bodies) {
    if (!b->dynamic() || !b->rb->isActive()) continue;
    const btTransform& pose = b->rb->getWorldTransform();
    if (pose == b->lastWritten) continue;  // resting: the transform already holds this pose
    // A body that only moves keeps its rotation: skip the matrix-to-quaternion conversion.
    if (!(pose.getBasis() == b->lastWritten.getBasis())) b->lastRotation = toGlm(pose.getRotation());
    b->lastWritten = pose;
    writingBack = b;
    b->owner.transform().setWorldPoseFrom(toGlm(pose.getOrigin()), b->lastRotation, BodyData::listener(b->owner));
    writingBack = nullptr;
    for (ColliderData* c : b->triggers) c->object->setWorldTransform(pose * c->local);
  }

  collectEvents();
  dispatchEvents();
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

int PhysicsWorld::Impl::queryMask(QueryTriggers q) const {
  bool triggers = q == QueryTriggers::Collide || (q == QueryTriggers::UseGlobal && hitTriggers);
  return pd::kStaticSolid | pd::kBodySolid | (triggers ? pd::kStaticTrigger | pd::kBodyTrigger : 0);
}

// ---- PhysicsWorld -----------------------------------------------------------------------

namespace {
// The last answer of PhysicsWorld::find; a world that dies clears it.
struct {
  const Scene* scene = nullptr;
  PhysicsWorld* world = nullptr;
} g_lastFound;
}  // namespace

PhysicsWorld* PhysicsWorld::find(Scene& scene) {
  if (g_lastFound.scene == &scene && g_lastFound.world) return g_lastFound.world;
  PhysicsWorld* w = scene.findSystem<PhysicsWorld>();
  if (w) g_lastFound = {&scene, w};
  return w;
}

PhysicsWorld::PhysicsWorld(Scene& scene) : SceneSystem(scene) {
  if (EngineCore* e = EngineCore::tryCurrent())
    queriesHitTriggers_ = e->settings().getBool("physics.queriesHitTriggers", false);
}

PhysicsWorld::~PhysicsWorld() {
  if (g_lastFound.world == this) g_lastFound = {};
}

PhysicsWorld::Impl& PhysicsWorld::impl() {
  if (!impl_) impl_ = std::make_unique<Impl>(scene_, queriesHitTriggers_);
  return *impl_;
}

std::size_t PhysicsWorld::colliderCount() const { return impl_ ? impl_->colliders.size() : 0; }
std::size_t PhysicsWorld::bodyCount() const { return impl_ ? impl_->bodies.size() : 0; }

void PhysicsWorld::fixedStep(float dt) {
  if (impl_ && !impl_->tornDown && dt > 0) impl_->step(dt);
}

void PhysicsWorld::teardown() {
  if (impl_) impl_->tornDown = true;
}

}  // namespace tri
