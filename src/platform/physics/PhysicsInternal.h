#pragma once
// Private to the physics module's sources: the Bullet side of colliders, bodies and the world.
// No component includes this header.
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <span>
#include <vector>

#include "platform/core/Compat.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Settings.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace tri::physics_detail {

// Broadphase groups. Static triggers never pair with static geometry (no rigid body in the pair,
// so no event could come of it); the query bit lets ray casts reach every group.
inline constexpr int kStaticSolid = 1;
inline constexpr int kBodySolid = 2;
inline constexpr int kStaticTrigger = 4;
inline constexpr int kBodyTrigger = 8;
inline constexpr int kQuery = 16;
inline constexpr int kMaskStaticSolid = kBodySolid | kBodyTrigger | kQuery;
inline constexpr int kMaskBodySolid = kStaticSolid | kBodySolid | kStaticTrigger | kBodyTrigger | kQuery;
inline constexpr int kMaskStaticTrigger = kBodySolid | kBodyTrigger | kQuery;
inline constexpr int kMaskBodyTrigger = kMaskBodySolid;
// Above the group bits a proxy carries its collider's layer, so ray casts filter by layer without
// touching the game object; kLayerPerChild marks a body whose colliders are told apart per hit.
// Masks never include these bits, so they do not change what pairs with what.
inline constexpr int kLayerShift = 8;
inline constexpr int kLayerPerChild = 1 << 7;
inline int layerBits(int layer) { return (layer & 31) << kLayerShift; }
inline int layerOfGroup(int group) { return (group >> kLayerShift) & 31; }

// Which layers collide with which: bit b of row a set means layer a pairs with layer b.
struct LayerMatrix {
  std::uint32_t rows[32];
  LayerMatrix() {
    for (auto& r : rows) r = ~0u;
  }
  bool collide(int a, int b) const { return (rows[a & 31] >> (b & 31)) & 1u; }
};
// Reads "physics.layers" (names by number) and "physics.ignoreCollisions" (pairs of layer names or
// numbers that never collide); a bad entry is skipped with one warning naming it.
LayerMatrix readLayerMatrix(const Settings& settings);

// Bullet's pair test plus the engine's: the layer matrix, and no pair of two solids that neither
// moves the other nor reports anything (static or kinematic on both sides).
struct PairFilter : btOverlapFilterCallback {
  const LayerMatrix* matrix = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};

// Closed-form contacts for the pairs Bullet would send to its general convex test although a
// closed form exists (sphere against box); the same contacts, for a fraction of the work.
void registerContactAlgorithms(btCollisionDispatcher& dispatcher);

// btCollisionObject::getUserIndex() tells what its user pointer is.
inline constexpr int kKindCollider = 1;  // ColliderData: a static collider or any trigger
inline constexpr int kKindBody = 2;      // BodyData: a rigid body (its solid colliders as its shape)

enum class ShapeKind { Box, Sphere, Capsule };

// Where an object stands in the world's body tree (see BodyQueryTree); none by default.
struct QueryLeaf {
  int index = -1;
  explicit operator bool() const { return index >= 0; }
};

// The moving bodies (and body triggers, and bare colliders that move) for ray queries: a flat
// array tree over their exact bounds, built top-down by binned surface-area cost. Bodies move
// every step, and a tree kept up to date by local re-sorting (Bullet's) stays loose and
// overlapping where they crowd, so a ray there tests hundreds of boxes. At the first query after
// a step in which members moved this one is refitted (its boxes made tight round where they now
// stand), and built anew once the rays pay clearly more to walk it than after its last build; in
// between, a moved member stays
// in its leaf and the boxes above it grow to take in where it now is (a few comparisons, never a
// build per move, however moves and queries interleave). Members added since the build are
// tested on their own until the next one.
struct BodyQueryTree {
  struct Node {
    btScalar lo[3];
    std::int32_t first;  // first child (the second follows it), or first entry of `order` in a leaf
    btScalar hi[3];
    std::int32_t count;  // members in a leaf; 0 for an inner node
  };
  struct Member {
    btCollisionObject* object;  // null once removed (until the next build drops it)
    QueryLeaf* leaf;
    btVector3 lo, hi;
    int node;  // its leaf in `nodes`, or -1 while added since the last build (then in `loose`)
    bool bare;  // a collider without a rigid body (one moved by hand)
    bool outgrown = false;  // moved since the boxes above it last took it in (then in `outgrown`)
  };
  // The same tree with four children to a node, each node's children's bounds side by side (x of
  // all four, then y, ...), so a ray tests four boxes in one go and descends half as deep. Made
  // from `nodes` at the first query after a build (a pass over them); at the first query after
  // boxes moved or grew, only its boxes are copied again. A child is a node of `wide`, or a leaf
  // of `nodes` as ~(its first entry in `order` * 8 + its count); an unused slot has a box no ray
  // can enter.
  struct Wide {
    btScalar lo[3][4], hi[3][4];
    std::int32_t child[4];
  };
  std::vector<Wide> wide;
  std::vector<std::int32_t> wideFrom;  // the node of `nodes` in each slot (4 a wide node), or -1
  bool wideStale = true;               // its boxes
  bool wideShapeStale = true;          // its nodes
  const std::vector<Wide>& fourWide() {
    if (wideShapeStale)
      makeWide();
    else if (wideStale)
      copyWideBounds();
    return wide;
  }
  std::vector<Member> members;
  std::vector<int> loose;  // members added since the last build
  // Members moved since the last refit or build, whose boxes above them have not grown to take
  // them in yet: a move only notes its member here, and the next walk either refits the tree
  // anyway (the first after a step) or grows the boxes for these alone.
  std::vector<int> outgrown;
  std::vector<Node> nodes;
  std::vector<int> parents;  // of each node; -1 for the root
  std::vector<int> order;    // member indices, grouped by leaf
  // Of each node: whether it may hold a bare member, so a query that leaves the rigid bodies out
  // skips every group of bodies at its box (true for a node that once held one, until a refit).
  std::vector<std::uint8_t> holdsBare;
  int bareMembers = 0;  // bare members in the tree
  int removed = 0;
  bool changed = false;          // a member moved, came or went since the last build
  std::uint64_t builtStep = ~0ull;     // the world's step count at the last build
  std::uint64_t refittedStep = ~0ull;  // and at the last refit
  // Nodes the rays visited and rays walked since the world's last step; per ray in the first step
  // after a build; whether the tree has since worn so much that a build pays.
  std::uint64_t visits = 0, rays = 0;
  float builtVisitsPerRay = 0;
  bool worn = false;

  // Adds the object or refreshes its bounds from where its shape now stands; `bare` when it is a
  // collider without a rigid body.
  void set(btCollisionObject* o, QueryLeaf& leaf, bool bare);
  void remove(QueryLeaf& leaf);
  bool empty() const { return members.size() == static_cast<std::size_t>(removed); }
  // Builds the tree again if anything changed and the world has stepped since the last build, or
  // when too many members wait outside it.
  void settle(std::uint64_t step);
  // Builds it again whenever anything changed since the last build.
  void settleWhole() {
    if (changed) build();
  }

 private:
  void build();
  void refit();
  void buildNode(int node, int begin, int end);
  void makeWide();
  void copyWideBounds();
  void grow();
  int widen(int node);
  std::vector<btVector3> centres;  // of the members' bounds, while building
};

inline btVector3 toBt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
inline Vector3 toGlm(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }
inline btQuaternion toBt(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quaternion toGlm(const btQuaternion& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); }

// The values a built shape was made from; a difference means the shape must be rebuilt.
struct ShapeParams {
  Vector3 size{0, 0, 0};
  float radius = 0, height = 0;
  int direction = 1;
  Vector3 center{0, 0, 0};
  Vector3 scale{1, 1, 1};
  bool trigger = false;
  bool operator==(const ShapeParams&) const = default;
};

struct BodyData;

struct ColliderData {
  explicit ColliderData(Collider& c) : owner(c) {}
  static ColliderData& of(Collider& c) { return *c.data_; }
  static TransformListener* listener(Collider& c) { return &c; }

  Collider& owner;
  PhysicsWorld::Impl* world = nullptr;  // set while enabled
  std::size_t slot = 0;                 // index in the world's collider list
  ShapeKind kind = ShapeKind::Box;
  const Vector3* size = nullptr;  // views of the subclass's fields, taken when enabled
  const float* radius = nullptr;
  const float* height = nullptr;
  const int* direction = nullptr;

  ShapeParams built;
  std::unique_ptr<btCollisionShape> shape;
  // The Bullet object of a static collider or of any trigger; solid colliders of a body are part
  // of the body's shape instead.
  std::unique_ptr<btCollisionObject> object;
  BodyData* body = nullptr;                        // the body this collider is part of, once placed
  int childIndex = -1;                             // in the body's compound shape
  btTransform local = btTransform::getIdentity();  // shape pose in the body's frame
  QueryLeaf bodyLeaf;                              // a body's trigger in the world's body tree (see Impl::bodyTree)
  QueryLeaf staticLeaf;                            // in the world's static tree, while a placed static collider
  bool placed = false;
  // A collider without a body that has been moved since it was placed: it lives in the body tree
  // beside the moving bodies (loose leaf, no rebalancing of the static tree), so walkers made of a
  // bare collider cost what a kinematic body costs and rays against the static world never meet them.
  bool moving = false;
  bool builtParented = false;  // its object had a parent when it was placed
  bool needsPlace = false;     // attachment or shape may have changed
  bool poseDirty = false;
  bool queued = false;     // in the world's dirty list
  bool listening = false;  // registered with its transform

  // Analytic form of the built shape, for "does the ray start inside".
  ShapeKind solidKind = ShapeKind::Box;
  btVector3 half{0, 0, 0};
  float solidRadius = 0, halfSegment = 0;
  int axis = 1;

  int builtLayer = 0;
  // Whether any behaviour besides the physics components could hear this collider's events;
  // refreshed when the number of components on its object or its body's object changes.
  bool listens = true;
  std::size_t componentCounts = ~std::size_t(0);
  bool wantsEvents();

  ShapeParams currentParams() const;
  bool contains(const btVector3& worldPoint) const;
  btTransform shapeWorld() const;
  int layer() const { return owner.gameObject().layer(); }
};

struct BodyData {
  explicit BodyData(Rigidbody& r) : owner(r) {}
  static BodyData& of(Rigidbody& r) { return *r.data_; }
  static TransformListener* listener(Rigidbody& r) { return &r; }

  struct Props {
    float mass = 1;
    bool useGravity = true, isKinematic = false;
    float drag = 0, angularDrag = 0.05f;
    bool freezeRotation = false;
    bool operator==(const Props&) const = default;
  };
  Props currentProps() const {
    return {owner.mass, owner.useGravity, owner.isKinematic, owner.drag, owner.angularDrag, owner.freezeRotation};
  }

  Rigidbody& owner;
  PhysicsWorld::Impl* world = nullptr;
  std::size_t slot = 0;
  std::unique_ptr<btRigidBody> rb;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btSphereShape> ghost;  // stands in for the shape of a body without solid colliders
  // A kinematic body with one solid collider off its origin (an enemy's capsule above its feet):
  // Bullet's body stands where that shape stands (pose * shift) and carries the shape itself, not a
  // compound of one child, so its bounds, pairs, contacts and rays cost what a centred shape costs.
  // Kinematic only: a dynamic body keeps its compound, whose mass properties the game relies on.
  bool shifted = false;
  btTransform shift = btTransform::getIdentity();
  btTransform rbPose(const btTransform& pose) const {
    if (!shifted) return pose;
    // The usual shift is a centre offset: a translation, turned with the body.
    if (shift.getBasis() == btMatrix3x3::getIdentity())
      return btTransform(pose.getBasis(), pose.getOrigin() + pose.getBasis() * shift.getOrigin());
    return pose * shift;
  }
  QueryLeaf queryLeaf;                   // in the world's body tree (see Impl::bodyTree)
  std::vector<ColliderData*> solids, triggers;
  Props built;
  bool inWorld = false;
  bool rebuild = false;
  bool teleport = false;
  bool queued = false;
  bool forced = false;
  bool listening = false;
  bool boundsStale = false;  // moved since Bullet's broadphase last saw its bounds
  btVector3 accel{0, 0, 0};  // pending m/s² for the next step
  btVector3 dv{0, 0, 0};     // pending m/s for the next step
  btVector3 stepStartVelocity{0, 0, 0};
  btTransform lastWritten = btTransform::getIdentity();  // pose last written to the transform
  Quaternion lastRotation{1, 0, 0, 0};                   // its rotation
  int proxyGroup() const;

  bool dynamic() const { return rb && inWorld && !built.isKinematic; }
};

// Records of removed colliders and bodies, kept for the next ones made. The scene reuses removed
// copies of a template by destroying their components and making them again in place, many times
// a second for bullets; each would otherwise allocate its physics records anew. A record taken
// from here is made afresh in place (every field as new), keeping only its lists' storage.
std::unique_ptr<BodyData> makeBodyData(Rigidbody& owner);
void keepBodyData(std::unique_ptr<BodyData> record);
std::unique_ptr<ColliderData> makeColliderData(Collider& owner);
void keepColliderData(std::unique_ptr<ColliderData> record);

}  // namespace tri::physics_detail

namespace tri {

namespace physics_detail {
// Adds the seconds from its making to its end to `total`, when `on`.
class ScopedTimer {
 public:
  ScopedTimer(bool on, double& total) : total_(on ? &total : nullptr) {
    if (total_) start_ = std::chrono::steady_clock::now();
  }
  ~ScopedTimer() {
    if (total_) *total_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  ScopedTimer(const ScopedTimer&) = delete;
  ScopedTimer& operator=(const ScopedTimer&) = delete;

 private:
  double* total_;
  std::chrono::steady_clock::time_point start_;
};
}  // namespace physics_detail

namespace physics_detail {
// Bullet's world with two per-step passes narrowed to what they can change here. Kinematic bodies
// move only by teleport, which sets their interpolation pose too, so Bullet's pass that derives
// their velocity from the last two poses would find zero for every one: it is skipped. And only
// dynamic bodies have their bounds refreshed every step; kinematic bodies and triggers, which only
// move when a component moves them, have theirs refreshed by the sync when they do (flushBounds),
// so a standing one costs nothing and a moving one one refresh a step.
struct DynamicsWorld : btDiscreteDynamicsWorld {
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  void saveKinematicState(btScalar) override {}
  // Swept contacts are made only for bodies with a motion threshold, and no body here sets one;
  // Bullet would still predict every awake body's next pose to compare it with none.
  void createPredictiveContacts(btScalar dt) override;
  // Bullet predicts every awake body's pose twice a step, before the solver and after it, each
  // time rebuilding its rotation through a quaternion and then its world inertia. A body that met
  // nothing has the same pose and velocities both times, so its second prediction is its first
  // one again and is taken from it. A body that does not turn (a bullet in flight) only has its
  // position carried along: its rotation stays as it is, and so does its world inertia, which is
  // why whoever sets a dynamic body's pose brings that up to date itself. Damping powers are the
  // same each step for every body of one drag, so each is computed once.
  void predictUnconstraintMotion(btScalar dt) override;
  void integrateTransforms(btScalar dt) override;

  struct Prediction {
    const btRigidBody* body = nullptr;  // null: its interpolation pose is not Bullet's prediction
    btVector3 linear, angular;
    btTransform from;
  };
  std::vector<Prediction> predictions;  // by index in m_nonStaticRigidBodies, this step
  struct Power {
    btScalar base = -1, exponent = 0, value = 1;
    btScalar of(btScalar b, btScalar e) {
      if (b != base || e != exponent) base = b, exponent = e, value = btPow(b, e);
      return value;
    }
  };
  Power linearDamping, angularDamping;
  void updateAabbs() override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* b = m_nonStaticRigidBodies[i];
      if (b->isActive() && !b->isStaticOrKinematicObject()) updateSingleAabb(b);
    }
  }
};
}  // namespace physics_detail

namespace physics_detail {
// Bullet's broadphase keeps what moved lately in one tree and walks that tree against itself and
// against the tree of what stands still, every step. A static or kinematic solid pairs with nothing
// of its kind (PairFilter), so once it moves it goes to a third tree, of moving solids, which is
// never walked against itself: a walking enemy costs its leaf's update, never a place in the
// self-walk beside every other walker. Each step the moving tree is walked against this one too,
// for its pairs with what moves; its pairs with what rests (sleeping bodies, static triggers) are
// looked up in the still tree when its leaf is re-inserted, the only time it can newly overlap
// something there (a leaf that comes to rest only shrinks to its tight bounds). Queries of the
// broadphase walk all three.
struct Broadphase : btDbvtBroadphase {
  static constexpr int kMovingSolid = STAGECOUNT + 1;  // a proxy's stage while in `solids`
  btDbvt solids;
  btNodeStack walkStack;  // kept, so the look-ups do not allocate

  void setAabb(btBroadphaseProxy* proxy, const btVector3& lo, const btVector3& hi, btDispatcher* d) override;
  void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* d) override;
  void calculateOverlappingPairs(btDispatcher* d) override;
  void rayTest(const btVector3& from, const btVector3& to, btBroadphaseRayCallback& cb, const btVector3& lo,
               const btVector3& hi) override;
  void aabbTest(const btVector3& lo, const btVector3& hi, btBroadphaseAabbCallback& cb) override;
  void getBroadphaseAabb(btVector3& lo, btVector3& hi) const override;
};
}  // namespace physics_detail

struct PhysicsWorld::Impl {
  using ColliderData = physics_detail::ColliderData;
  using BodyData = physics_detail::BodyData;

  Impl(Scene& scene, bool hitTriggers, const physics_detail::LayerMatrix& layers);
  ~Impl();

  void addCollider(ColliderData& c);
  void removeCollider(ColliderData& c);
  void addBody(BodyData& b);
  void removeBody(BodyData& b);
  void queue(ColliderData& c);
  void queue(BodyData& b);
  void colliderMoved(ColliderData& c);
  void bodyMoved(BodyData& b);
  void applyProps(BodyData& b);
  // Brings Bullet up to date with every change since the last call (cheap when nothing changed).
  void sync();
  // Brings Bullet's broadphase bounds of bodies moved since the last step up to date, for a query
  // that walks it or for the step; `activeOnesToo` false leaves the awake dynamic bodies, whose
  // bounds Bullet's own step updates.
  void flushBounds(bool activeOnesToo = true);
  void scanForChanges();
  void step(float dt);

  // Ray and overlap queries; `mask` selects Bullet groups.
  int queryMask(QueryTriggers q) const;
  ColliderData* colliderOf(const btCollisionObject* o, int childIndex) const;

  Scene& scene;
  bool hitTriggers;
  bool timing = false;
  PhysicsWorld::Timings timings;
  physics_detail::LayerMatrix layers;
  physics_detail::PairFilter pairFilter;

  // The static colliders (solid and trigger) again, in a tree of their own: a ray that asks for no
  // layer that any body is on walks this tree alone and never the moving bodies (Physics.cpp).
  // The same flat tree as the bodies', built whole at the first query after a change (a static
  // world changes seldom).
  physics_detail::BodyQueryTree staticTree;
  std::uint32_t bodySolidLayers = 0, bodyTriggerLayers = 0;  // layers that bodies' colliders are on
  bool bodyLayersDirty = true;
  // Files a collider without a body in the static tree, or in the body tree once it moves.
  void indexStatic(ColliderData& c);
  void unindexStatic(ColliderData& c);
  // Bodies and body triggers on every layer but 2 ("Ignore Raycast"), in a tree of their own: a
  // ray that leaves out layer 2 (as default rays do) walks this tree and the static one instead of
  // Bullet's, where bullets and effects on layer 2 crowd the walk.
  physics_detail::BodyQueryTree bodyTree;
  std::uint64_t steps = 0;  // fixed steps taken
  struct FlatStackEntry {
    int node;
    btScalar enter;
  };
  std::vector<FlatStackEntry> flatStack;
  void indexBody(BodyData& b);
  // The ray from→to through the trees or Bullet's broadphase, whichever the layer mask allows.
  // `withoutBodies` leaves every collider with a rigid body out (the callback must reject them too:
  // Bullet's broadphase, walked for some masks, holds them all).
  void castRay(const btVector3& from, const btVector3& to, int layerMask, btCollisionWorld::RayResultCallback& cb,
               bool withoutBodies = false);
  // The same ray against these bodies' colliders alone, each tested as castRay would test it where
  // it meets it.
  void castRayAt(std::span<physics_detail::BodyData* const> bodies, const btVector3& from, const btVector3& to,
                 int layerMask, btCollisionWorld::RayResultCallback& cb);
  void indexBodyObject(btCollisionObject* o, physics_detail::QueryLeaf& leaf);
  void unindexLeaf(physics_detail::QueryLeaf& leaf);
  void refreshBodyLayers();
  bool tornDown = false;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  physics_detail::Broadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  physics_detail::DynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

  std::vector<ColliderData*> colliders;
  std::vector<BodyData*> bodies;
  std::vector<ColliderData*> dirtyColliders;
  std::vector<BodyData*> dirtyBodies;
  std::vector<BodyData*> forcedBodies;
  std::vector<BodyData*> staleBounds;
  std::vector<ColliderData*> releasing;  // a removed body's colliders, while they are let go
  BodyData* writingBack = nullptr;  // pose write-back in progress: its colliders ignore the notice

  struct PairKey {
    const Collider* a;
    const Collider* b;
    bool operator==(const PairKey&) const = default;
  };
  struct PairHash {
    std::size_t operator()(const PairKey& k) const {
      auto x = reinterpret_cast<std::uintptr_t>(k.a), y = reinterpret_cast<std::uintptr_t>(k.b);
      return std::hash<std::uintptr_t>()(x * 0x9E3779B97F4A7C15ull ^ (y + (x << 6) + (x >> 2)));
    }
  };
  struct PairState {
    std::uint32_t stamp = 0;
    bool trigger = false;
    bool announced = false;  // its enter event has been sent
  };
  // Pairs come and go every step; pooled nodes keep that from reaching the heap once warmed up.
  compat::pmr::unsynchronized_pool_resource pairPool;
  compat::pmr::unordered_map<PairKey, PairState, PairHash> pairs{&pairPool};
  std::uint32_t stamp = 0;

  enum class EventKind { TriggerEnter, TriggerExit, CollisionEnter };
  struct Event {
    EventKind kind;
    PairKey key;
    Handle<Collider> a, b;
    btVector3 point, normalOnB;  // collisions: normalOnB points from b toward a
    btVector3 velA, velB;
  };
  std::vector<Event> events;

  static PairKey keyOf(const Collider* a, const Collider* b) { return a < b ? PairKey{a, b} : PairKey{b, a}; }
  void collectEvents();
  void dispatchEvents();
  void endPairsOf(ColliderData& c);

 private:
  void syncCollider(ColliderData& c);
  void syncBody(BodyData& b);
  void place(ColliderData& c);
  void unplace(ColliderData& c);
  void buildShape(ColliderData& c);
  void rebuildBody(BodyData& b);
  void placeTriggerCarrier(ColliderData& c);
  BodyData* findBody(ColliderData& c) const;
  btTransform localPose(ColliderData& c, BodyData& b) const;
};

}  // namespace tri
