#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/physics/Physics.h"

namespace tri {

// The physics of one scene: every enabled collider and rigid body in it. Exists in every live
// scene; the simulation itself is built when the first collider or body is enabled. Steps once
// per fixed step, after FixedUpdate of all components, then sends trigger and collision events.
class PhysicsWorld : public SceneSystem {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld() override;
  // The world of `scene` (null for a scene without one, e.g. a template's); remembers the last
  // answer, as queries ask it for the same scene many times a frame.
  static PhysicsWorld* find(Scene& scene);

  // The same queries as Physics::raycast and friends, on this scene. `triggers` UseGlobal reads the
  // setting "physics.queriesHitTriggers" (read once, when the world is made).
  std::optional<RaycastHit> raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                    int layerMask = kDefaultRaycastLayers,
                                    QueryTriggers triggers = QueryTriggers::UseGlobal);
  std::vector<RaycastHit> raycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                     int layerMask = kDefaultRaycastLayers,
                                     QueryTriggers triggers = QueryTriggers::UseGlobal);
  std::optional<RaycastHit> raycastWithoutBodies(const Vector3& origin, const Vector3& direction, float maxDistance,
                                                 int layerMask = kDefaultRaycastLayers,
                                                 QueryTriggers triggers = QueryTriggers::UseGlobal,
                                                 std::span<Rigidbody* const> butThese = {});
  std::optional<RaycastHit> raycastBodies(std::span<Rigidbody* const> bodies, const Vector3& origin,
                                          const Vector3& direction, float maxDistance,
                                          int layerMask = kDefaultRaycastLayers,
                                          QueryTriggers triggers = QueryTriggers::UseGlobal);
  std::optional<RaycastHit> raycastBodiesUnblocked(std::span<Rigidbody* const> bodies,
                                                   std::span<Rigidbody* const> butThese, const Vector3& origin,
                                                   const Vector3& direction, float maxDistance, float slack,
                                                   int layerMask = kDefaultRaycastLayers,
                                                   QueryTriggers triggers = QueryTriggers::UseGlobal);
  bool raycastCanHit(const Rigidbody& body, const Vector3& origin, float reach, int layerMask = kDefaultRaycastLayers,
                     QueryTriggers triggers = QueryTriggers::UseGlobal);
  std::vector<Collider*> overlapSphere(const Vector3& centre, float radius, int layerMask = kAllLayers,
                                       QueryTriggers triggers = QueryTriggers::UseGlobal);
  bool queriesHitTriggers() const { return queriesHitTriggers_; }

  // Enabled colliders and rigid bodies in the world.
  std::size_t colliderCount() const;
  std::size_t bodyCount() const;

  // Seconds spent in each part of the physics since timing was switched on (benchmarks and
  // overlays read it). Off by default; while off it costs one test per step.
  struct Timings {
    double sync = 0;       // bringing Bullet up to date with moved or changed colliders and bodies
    double simulate = 0;   // Bullet's step: pairs, contacts, solver, integration
    double writeBack = 0;  // dynamic bodies' poses written to their transforms
    double events = 0;     // trigger and collision events collected and sent
  };
  void setTiming(bool on);
  const Timings& timings() const;

  void fixedStep(float dt) override;
  void teardown() override;

  // Engine side: the simulation, built on first use. Its type is private to the physics module.
  struct Impl;
  Impl& impl();

 private:
  std::unique_ptr<Impl> impl_;
  bool queriesHitTriggers_ = false;
};

}  // namespace tri
