// The world of one scene and its fixed step: pick up field changes made directly by components,
// sync, apply the forces gathered since the last step, step Bullet once by exactly dt (no
// substeps: the engine's own accumulator does that), write moved dynamic bodies back to their
// transforms, then collect and send events. A resting body's pose is not written back, so its
// transform's listeners hear nothing.
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include "platform/core/EngineCore.h"
#include "platform/physics/PhysicsInternal.h"

namespace tri {

using physics_detail::BodyData;
using physics_detail::ColliderData;
using physics_detail::toBt;
using physics_detail::toGlm;
namespace pd = physics_detail;

PhysicsWorld::Impl::Impl(Scene& s, bool hit, const pd::LayerMatrix& matrix)
    : scene(s), hitTriggers(hit), layers(matrix) {
  world.setGravity(toBt(Physics::gravity()));
  pd::registerContactAlgorithms(dispatcher);
  pairFilter.matrix = &layers;
  broadphase.matrix = &layers;
  world.getPairCache()->setOverlapFilterCallback(&pairFilter);
  // Static colliders only move when a component moves them, and then their bounds are updated
  // on the spot; recomputing every static bound each step would be wasted.
  world.setForceUpdateAllAabbs(false);
  // New pairs are found once per step, tree against tree, rather than by a tree walk for every
  // moved body as it moves: the same pairs, found in the same step, for less.
  broadphase.m_deferedcollide = true;
  // A moving body's tree leaf reaches ahead along its motion (two half-extents), so a fast one is
  // re-sorted every few steps rather than every step. Pairs of loose leaves are still checked
  // exactly by the narrow phase, so contacts are the same.
  broadphase.m_prediction = 2;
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
    unindexLeaf(b->queryLeaf);
    b->inWorld = false;
    b->rb.reset();
    b->compound.reset();
    b->ghost.reset();
    b->solids.clear();
    b->triggers.clear();
    b->world = nullptr;
  }
}

// Components may write collider and body fields directly; such changes apply from this step on.
void PhysicsWorld::Impl::scanForChanges() {
  pd::ScopedTimer timer(timing, timings.sync);
  for (ColliderData* c : colliders)
    if (c->placed &&
        (c->owner.isTrigger != c->built.trigger || c->owner.center != c->built.center ||
         (c->size && *c->size != c->built.size) || (c->radius && *c->radius != c->built.radius) ||
         (c->height && *c->height != c->built.height) || (c->direction && *c->direction != c->built.direction))) {
      c->needsPlace = true;
      queue(*c);
    } else if (c->placed && c->layer() != c->builtLayer) {
      c->builtLayer = c->layer();
      bodyLayersDirty = true;
      if (c->object) {
        btBroadphaseProxy* proxy = c->object->getBroadphaseHandle();
        proxy->m_collisionFilterGroup =
            (proxy->m_collisionFilterGroup & ((1 << pd::kLayerShift) - 1)) | pd::layerBits(c->builtLayer);
        broadphase.regroup(proxy);
        if (c->body)
          indexBodyObject(c->object.get(), c->bodyLeaf);
        else
          indexStatic(*c);
      } else if (c->body && c->body->inWorld) {
        c->body->rb->getBroadphaseHandle()->m_collisionFilterGroup = c->body->proxyGroup();
        broadphase.regroup(c->body->rb->getBroadphaseHandle());
        indexBody(*c->body);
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
}

void PhysicsWorld::Impl::step(float dt) {
  ++steps;
  scanForChanges();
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

  broadphase.stepLength = dt;
  flushBounds(false);
  {
    pd::ScopedTimer timer(timing, timings.simulate);
    world.stepSimulation(dt, 0, dt);
  }

  {
    pd::ScopedTimer timer(timing, timings.writeBack);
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
      for (ColliderData* c : b->triggers) {
        c->object->setWorldTransform(pose * c->local);
        world.updateSingleAabb(c->object.get());
      }
      indexBody(*b);
    }
  }

  pd::ScopedTimer timer(timing, timings.events);
  collectEvents();
  dispatchEvents();
}

int PhysicsWorld::Impl::queryMask(QueryTriggers q) const {
  bool triggers = q == QueryTriggers::Collide || (q == QueryTriggers::UseGlobal && hitTriggers);
  return pd::kStaticSolid | pd::kBodySolid | (triggers ? pd::kStaticTrigger | pd::kBodyTrigger : 0);
}

void pd::DynamicsWorld::createPredictiveContacts(btScalar dt) {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
    if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0)
      return btDiscreteDynamicsWorld::createPredictiveContacts(dt);
  releasePredictiveContacts();
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) m_nonStaticRigidBodies[i]->setHitFraction(1);
}

namespace {
bool turns(const btRigidBody& b) { return !(b.getAngularVelocity() == btVector3(0, 0, 0)); }
}  // namespace

void pd::DynamicsWorld::predictUnconstraintMotion(btScalar dt) {
  predictions.resize(static_cast<std::size_t>(m_nonStaticRigidBodies.size()));
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* b = m_nonStaticRigidBodies[i];
    Prediction& p = predictions[static_cast<std::size_t>(i)];
    p.body = nullptr;
    if (b->isStaticOrKinematicObject()) continue;
    // Bullet's damping (the wrapper never asks for its additional kind), less its multiplications
    // by one (no drag) and of a zero spin.
    if (b->getLinearDamping() != 0)
      b->setLinearVelocity(b->getLinearVelocity() * linearDamping.of(btScalar(1) - b->getLinearDamping(), dt));
    if (turns(*b)) {
      b->setAngularVelocity(b->getAngularVelocity() * angularDamping.of(btScalar(1) - b->getAngularDamping(), dt));
      b->predictIntegratedTransform(dt, b->getInterpolationWorldTransform());
      p = {b, b->getLinearVelocity(), b->getAngularVelocity(), b->getWorldTransform()};
      continue;
    }
    const btTransform& pose = b->getWorldTransform();
    btTransform& predicted = b->getInterpolationWorldTransform();
    predicted.setOrigin(pose.getOrigin() + b->getLinearVelocity() * dt);
    predicted.setBasis(pose.getBasis());
  }
}

void pd::DynamicsWorld::integrateTransforms(btScalar dt) {
  if (m_applySpeculativeContactRestitution) return btDiscreteDynamicsWorld::integrateTransforms(dt);
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
    if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0)
      return btDiscreteDynamicsWorld::integrateTransforms(dt);
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* b = m_nonStaticRigidBodies[i];
    b->setHitFraction(1);
    if (!b->isActive() || b->isStaticOrKinematicObject()) continue;
    if (turns(*b)) {
      const Prediction* p =
          static_cast<std::size_t>(i) < predictions.size() ? &predictions[static_cast<std::size_t>(i)] : nullptr;
      btTransform predicted;
      if (p && p->body == b && p->linear == b->getLinearVelocity() && p->angular == b->getAngularVelocity() &&
          p->from == b->getWorldTransform())
        predicted = b->getInterpolationWorldTransform();
      else
        b->predictIntegratedTransform(dt, predicted);
      b->proceedToTransform(predicted);
      continue;
    }
    btTransform& pose = b->getWorldTransform();
    pose.setOrigin(pose.getOrigin() + b->getLinearVelocity() * dt);
    b->setInterpolationWorldTransform(pose);
    b->setInterpolationLinearVelocity(b->getLinearVelocity());
    b->setInterpolationAngularVelocity(b->getAngularVelocity());
  }
}

namespace {
// A body's own state and, on its island's root, the island's.
constexpr std::uint8_t kTouching = 1;  // has a contact point that the solver would act on
constexpr std::uint8_t kBusy = 2;      // island: shared with another body, or a body touching
constexpr std::uint8_t kAwake = 4;     // island: a body in it is active or never sleeps
constexpr std::uint8_t kSolved = 8;    // island: a body in it takes part in this step

bool dynamicBody(const btCollisionObject* o) { return o && !o->isStaticOrKinematicObject(); }
}  // namespace

void pd::DynamicsWorld::calculateSimulationIslands() {
  ownIslands = m_constraints.size() == 0 && m_predictiveManifolds.size() == 0 && m_islandManager->getSplitIslands();
  if (!ownIslands) return btDiscreteDynamicsWorld::calculateSimulationIslands();
  const int n = m_nonStaticRigidBodies.size();
  islandParent.resize(static_cast<std::size_t>(n));
  islandState.assign(static_cast<std::size_t>(n), 0);
  for (int i = 0; i < n; ++i) {
    islandParent[static_cast<std::size_t>(i)] = i;
    m_nonStaticRigidBodies[i]->setIslandTag(i);
  }
  // Bullet's unions: two dynamic bodies whose bounds overlap share an island, touching or not.
  btOverlappingPairCache* cache = getPairCache();
  btBroadphasePair* pairs = cache->getNumOverlappingPairs() ? cache->getOverlappingPairArrayPtr() : nullptr;
  for (int i = 0; i < cache->getNumOverlappingPairs(); ++i) {
    const auto* a = static_cast<const btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
    if (!a || !b || !a->mergesSimulationIslands() || !b->mergesSimulationIslands()) continue;
    const int ia = islandIndex(a), ib = islandIndex(b);
    if (ia < 0 || ib < 0) {  // not a body of this world's list: let Bullet sort it out
      ownIslands = false;
      return btDiscreteDynamicsWorld::calculateSimulationIslands();
    }
    const int ra = islandRoot(ia), rb = islandRoot(ib);
    if (ra != rb) {
      islandParent[static_cast<std::size_t>(ra)] = rb;
      islandState[static_cast<std::size_t>(rb)] |= kBusy;
    }
  }
  btDispatcher* d = getDispatcher();
  for (int i = 0; i < d->getNumManifolds(); ++i) {
    const btPersistentManifold* m = d->getManifoldByIndexInternal(i);
    if (m->getNumContacts() == 0 || !d->needsResponse(m->getBody0(), m->getBody1())) continue;
    for (const btCollisionObject* o : {m->getBody0(), m->getBody1()}) {
      if (!dynamicBody(o)) continue;
      const int io = islandIndex(o);
      if (io < 0) {
        ownIslands = false;
        return btDiscreteDynamicsWorld::calculateSimulationIslands();
      }
      islandState[static_cast<std::size_t>(io)] |= kTouching;
    }
  }
}

void pd::DynamicsWorld::solveConstraints(btContactSolverInfo& info) {
  if (!ownIslands) return btDiscreteDynamicsWorld::solveConstraints(info);
  const int n = m_nonStaticRigidBodies.size();
  auto state = [&](int i) -> std::uint8_t& { return islandState[static_cast<std::size_t>(i)]; };
  for (int i = 0; i < n; ++i) {
    const btRigidBody* b = m_nonStaticRigidBodies[i];
    if (!dynamicBody(b)) continue;
    std::uint8_t& island = state(islandRoot(i));
    if (state(i) & kTouching) island |= kBusy;
    const int s = b->getActivationState();
    if (s == ACTIVE_TAG || s == DISABLE_DEACTIVATION) island |= kAwake;
  }
  // Bullet's sleep rule: an island with no body awake falls asleep; one with a body awake wakes
  // the rest.
  for (int i = 0; i < n; ++i) {
    btRigidBody* b = m_nonStaticRigidBodies[i];
    if (!dynamicBody(b)) continue;
    if (!(state(islandRoot(i)) & kAwake)) {
      b->setActivationState(ISLAND_SLEEPING);
    } else if (b->getActivationState() == ISLAND_SLEEPING) {
      b->setActivationState(WANTS_DEACTIVATION);
      b->setDeactivationTime(0);
    }
  }
  // Then, in the manifolds' order, a kinematic body that is awake wakes what it meets, and the
  // manifolds that can push something are kept.
  btDispatcher* d = getDispatcher();
  solverManifolds.clear();
  for (int i = 0; i < d->getNumManifolds(); ++i) {
    btPersistentManifold* m = d->getManifoldByIndexInternal(i);
    auto* a = const_cast<btCollisionObject*>(m->getBody0());
    auto* b = const_cast<btCollisionObject*>(m->getBody1());
    if (a->getActivationState() == ISLAND_SLEEPING && b->getActivationState() == ISLAND_SLEEPING) continue;
    if (a->isKinematicObject() && a->getActivationState() != ISLAND_SLEEPING && a->hasContactResponse()) b->activate();
    if (b->isKinematicObject() && b->getActivationState() != ISLAND_SLEEPING && b->hasContactResponse()) a->activate();
    if (d->needsResponse(a, b)) solverManifolds.push_back(m);
  }
  for (int i = 0; i < n; ++i)
    if (dynamicBody(m_nonStaticRigidBodies[i]) && m_nonStaticRigidBodies[i]->isActive())
      state(islandRoot(i)) |= kSolved;
  // A body alone that touches nothing: the solver would add its forces and nothing else.
  const btScalar dt = info.m_timeStep;
  solverBodies.clear();
  for (int i = 0; i < n; ++i) {
    btRigidBody* b = m_nonStaticRigidBodies[i];
    if (!dynamicBody(b)) continue;
    const std::uint8_t island = state(islandRoot(i));
    if (!(island & kSolved)) continue;
    if (island & kBusy) {
      solverBodies.push_back(b);
      continue;
    }
    btVector3 torque = b->getTotalTorque() * b->getInvInertiaTensorWorld() * dt;
    if (b->getInvMass() != 0) {
      if (b->getFlags() & BT_ENABLE_GYROSCOPIC_FORCE_EXPLICIT)
        torque -= b->computeGyroscopicForceExplicit(info.m_maxGyroscopicForce) * b->getInvInertiaTensorWorld() * dt;
      if (b->getFlags() & BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_WORLD)
        torque += b->computeGyroscopicImpulseImplicit_World(dt);
      if (b->getFlags() & BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY)
        torque += b->computeGyroscopicImpulseImplicit_Body(dt);
    }
    b->setLinearVelocity(b->getLinearVelocity() + b->getTotalForce() * b->getInvMass() * dt);
    b->setAngularVelocity(b->getAngularVelocity() + torque);
  }
  // The rest as one group: islands share no body, so solving them together or apart is the same.
  std::size_t kept = 0;
  for (btPersistentManifold* m : solverManifolds) {
    const int io = islandIndex(dynamicBody(m->getBody0()) ? m->getBody0() : m->getBody1());
    if (io < 0) continue;  // checked above for every manifold with contacts: this one has none
    const std::uint8_t island = state(islandRoot(io));
    if ((island & kBusy) && (island & kSolved)) solverManifolds[kept++] = m;
  }
  solverManifolds.resize(kept);
  m_constraintSolver->prepareSolve(static_cast<int>(solverBodies.size()), static_cast<int>(kept));
  if (!solverBodies.empty())
    m_constraintSolver->solveGroup(solverBodies.data(), static_cast<int>(solverBodies.size()),
                                   kept ? solverManifolds.data() : nullptr, static_cast<int>(kept), nullptr, 0, info,
                                   m_debugDrawer, m_dispatcher1);
  m_constraintSolver->allSolved(info, m_debugDrawer);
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
  if (!impl_) {
    EngineCore* e = EngineCore::tryCurrent();
    impl_ =
        std::make_unique<Impl>(scene_, queriesHitTriggers_, e ? pd::readLayerMatrix(e->settings()) : pd::LayerMatrix{});
  }
  return *impl_;
}

std::size_t PhysicsWorld::colliderCount() const { return impl_ ? impl_->colliders.size() : 0; }
std::size_t PhysicsWorld::bodyCount() const { return impl_ ? impl_->bodies.size() : 0; }

void PhysicsWorld::setTiming(bool on) {
  impl().timing = on;
  impl().timings = {};
}

const PhysicsWorld::Timings& PhysicsWorld::timings() const {
  static const Timings none;
  return impl_ ? impl_->timings : none;
}

void PhysicsWorld::fixedStep(float dt) {
  if (impl_ && !impl_->tornDown && dt > 0) impl_->step(dt);
}

void PhysicsWorld::teardown() {
  if (impl_) impl_->tornDown = true;
}

}  // namespace tri
