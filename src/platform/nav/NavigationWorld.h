#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Math.h"
#include "platform/core/Scene.h"

namespace tri {

class NavMeshAgent;

// Whether a rebuild may take its mesh from the cache folder and leave it there. Meshes whose inputs
// keep changing as the game goes (a track laid ahead of the player) skip it: they would never be
// loaded again, and each would leave a file behind.
enum class NavCache { Use, Skip };

// The navigation of one scene: its navigation mesh and the crowd of agents walking on it.
// Every scene has one. The mesh is built when the scene has loaded, from its active static
// colliders: walkable box colliders give their upward faces as ground; every other static,
// non-trigger collider is an obstacle that agents keep their radius away from. Agents move once
// per frame, after Update and the delayed calls.
class NavigationWorld : public SceneSystem {
 public:
  explicit NavigationWorld(Scene& scene);
  ~NavigationWorld() override;

  void sceneLoaded() override;
  void afterUpdate(float dt) override;
  void teardown() override;

  // Builds the mesh again from the scene's colliders as they are now (scenes built in code call
  // it after adding their colliders) and places every agent on it again. A scene that had nothing
  // walkable when it loaded builds once by itself when the first agent needs the mesh. False,
  // with one error line, when nothing walkable comes out.
  bool rebuild(NavCache cache = NavCache::Use);
  bool hasMesh() const;
  // The mesh came from the cache folder (EngineOptions::cacheDir) rather than a build.
  bool meshFromCache() const;
  int polygonCount() const;
  // Why the last build failed; empty after a good build.
  const std::string& buildError() const;
  // The point on the mesh nearest to `point` no more than `maxDistance` metres from it (measured
  // per axis); nullopt when there is none or no mesh.
  std::optional<Vector3> nearestPoint(const Vector3& point, float maxDistance = 2.0f) const;
  // Agents enabled in this scene, on the mesh or not.
  int agentCount() const;
  // Seconds spent moving agents since timing was switched on (benchmarks and overlays read it).
  void setTiming(bool on);
  double timedSeconds() const;

 private:
  friend class NavMeshAgent;
  void add(NavMeshAgent& agent);
  void remove(NavMeshAgent& agent);
  bool warp(NavMeshAgent& agent, const Vector3& position);
  float remainingDistance(const NavMeshAgent& agent) const;

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tri
