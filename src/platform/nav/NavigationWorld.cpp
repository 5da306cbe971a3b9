// The navigation of one scene: builds the mesh when the scene has loaded (or lazily for the first
// agent), answers nearest-point queries and keeps the list of enabled agents. The per-frame work
// lives in NavCrowd.cpp and NavSteering.cpp.
#include "platform/nav/NavigationWorld.h"

#include <chrono>

#include "platform/core/EngineCore.h"
#include "platform/core/Log.h"
#include "platform/nav/NavInternal.h"
#include "platform/nav/NavMeshCache.h"
#include "platform/physics/Collider.h"

namespace tri {

using namespace nav_detail;

// Returns the scene to having no mesh but keeps the agents listed. Their crowd and walker indices
// are cleared because the storage these point into is emptied here. The crowd and the query both
// hold raw pointers into the mesh, so they are freed before it.
void NavigationWorld::Impl::release() {
  for (NavMeshAgent* a : agents) a->crowdIndex_ = a->walkerIndex_ = -1;
  walkers.clear();
  freeWalkers.clear();
  dtFreeCrowd(crowd);
  crowd = nullptr;
  crowdCapacity = 0;
  dtFreeNavMeshQuery(query);
  query = nullptr;
  mesh.reset();
  preparePolygons();
  polygons = 0;
}

// The cached mesh of these inputs when there is a sound one, else a fresh build (then cached).
nav::BuildResult NavigationWorld::Impl::buildOrLoad(const nav::Geometry& g, bool useCache) {
  EngineCore* engine = EngineCore::tryCurrent();
  // Without a running engine the path stays empty, which turns caching off just as useCache ==
  // false does.
  const std::filesystem::path folder = engine ? engine->state<nav::CacheFolder>().path : std::filesystem::path();
  fromCache = false;
  if (folder.empty() || !useCache) return nav::build(g, settings);
  std::string why;
  nav::BuildResult r = nav::loadCached(folder, g, settings, why);
  if (r.mesh) {
    fromCache = true;
    return r;
  }
  // An empty reason means there is nothing to report, so the build goes ahead silently.
  if (!why.empty())
    Debug::logWarning("nav: cache file '" + nav::cacheFile(folder, nav::cacheKey(g, settings)).string() +
                      "' is ignored (" + why + "); the mesh is built anew");
  r = nav::build(g, settings);
  // A failed store only costs a warning; the fresh mesh is still returned.
  if (r.mesh && !nav::storeCached(folder, g, settings, r, why))
    Debug::logWarning("nav: the navigation mesh is not cached: " + why);
  return r;
}

// Drops the current mesh before trying, so a failure leaves the scene without one, with the reason
// in error. Agents are only flagged here; placing them on the new mesh is left to the caller.
bool NavigationWorld::Impl::buildNow(bool useCache) {
  release();
  settings = nav::settingsFromEngine();
  if (EngineCore* engine = EngineCore::tryCurrent())
    everyFrameCrowd = engine->settings().getInt("navigation.everyFrameCrowd", nav_detail::kEveryFrameCrowd);
  nav::Geometry g = gather();
  if (g.ground.empty()) {
    // Not logged here: rebuild() recognises this failure by the opening words "no walkable" and
    // logs it itself, so the two texts must change together.
    error = "no walkable surface: mark the ground's static box colliders walkable";
    return false;
  }
  nav::BuildResult r = buildOrLoad(g, useCache);
  if (!r.mesh) {
    error = r.error;
    Debug::logError("nav: scene '" + scene.name() + "': no navigation mesh: " + error);
    return false;
  }
  error.clear();
  mesh = std::move(r.mesh);
  polygons = r.polygons;
  boundsMin = r.boundsMin;
  boundsMax = r.boundsMax;
  preparePolygons();
  query = dtAllocNavMeshQuery();
  // The query keeps a raw pointer to the mesh, so the mesh must already sit in its final owner.
  if (!query || dtStatusFailed(query->init(mesh.get(), kQueryNodes))) {
    error = "out of memory for navigation queries";
    Debug::logError("nav: scene '" + scene.name() + "': " + error);
    // Undoes the half-finished setup; error survives because release() does not touch it.
    release();
    return false;
  }
  for (NavMeshAgent* a : agents) a->teleported_ = true;
  return true;
}

NavigationWorld::NavigationWorld(Scene& scene) : SceneSystem(scene), impl_(std::make_unique<Impl>(scene)) {}
NavigationWorld::~NavigationWorld() {
  // Agents can outlive the world. With slot_ at -1, a later remove() of one returns at once.
  for (NavMeshAgent* a : impl_->agents) {
    a->world_ = nullptr;
    a->slot_ = -1;
    a->crowdIndex_ = -1;
    a->walkerIndex_ = -1;
  }
}

void NavigationWorld::sceneLoaded() {
  if (scene_.inert() || impl_->mesh) return;
  bool anyWalkable = false;
  for (BoxCollider* c : scene_.findAll<BoxCollider>())
    if (c->walkable) {
      anyWalkable = true;
      break;
    }
  // Scenes with nothing walkable (menus) skip the build; their first agent tries once.
  if (anyWalkable) {
    // Set before the build, so a failed build counts as the one try too.
    impl_->triedLazyBuild = true;
    impl_->buildNow();
  }
  // Agents added before there was a mesh still carry the flag that add() gave them.
  for (std::size_t i = 0; i < impl_->agents.size(); ++i)
    if (impl_->agents[i]->teleported_ && impl_->mesh) impl_->place(*impl_->agents[i]);
}

void NavigationWorld::afterUpdate(float dt) {
  if (!impl_->timing) return impl_->step(dt);
  const auto start = std::chrono::steady_clock::now();
  impl_->step(dt);
  impl_->timedSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Turning timing off also zeroes the total, so read timedSeconds() first.
void NavigationWorld::setTiming(bool on) {
  impl_->timing = on;
  impl_->timedSeconds = 0;
}

double NavigationWorld::timedSeconds() const { return impl_->timedSeconds; }

void NavigationWorld::teardown() {
  impl_->release();
  impl_->tornDown = true;
}

bool NavigationWorld::rebuild(NavCache cache) {
  if (impl_->tornDown) return false;
  impl_->triedLazyBuild = true;
  if (!impl_->buildNow(cache == NavCache::Use)) {
    // rfind with position 0 tests for a prefix. Other build failures were already logged in
    // buildNow().
    if (impl_->error.rfind("no walkable", 0) == 0)
      Debug::logError("nav: scene '" + scene_.name() + "': no navigation mesh: " + impl_->error);
    return false;
  }
  // Every agent is placed, whatever its flags, since release() dropped its crowd or walker entry.
  for (std::size_t i = 0; i < impl_->agents.size(); ++i) impl_->place(*impl_->agents[i]);
  return true;
}

bool NavigationWorld::hasMesh() const { return impl_->mesh != nullptr; }
// fromCache outlives release(), hence the check for a mesh.
bool NavigationWorld::meshFromCache() const { return impl_->mesh && impl_->fromCache; }
int NavigationWorld::polygonCount() const { return impl_->polygons; }
const std::string& NavigationWorld::buildError() const { return impl_->error; }
int NavigationWorld::agentCount() const { return static_cast<int>(impl_->agents.size()); }

std::optional<Vector3> NavigationWorld::nearestPoint(const Vector3& point, float maxDistance) const {
  if (!std::isfinite(maxDistance) || maxDistance <= 0) return std::nullopt;
  dtPolyRef ref;
  float out[3];
  if (!impl_->nearest(point, Vector3(maxDistance), ref, out)) return std::nullopt;
  return Vector3(out[0], out[1], out[2]);
}

// slot_ is the agent's index in the list and also marks membership, so adding twice does nothing.
void NavigationWorld::add(NavMeshAgent& agent) {
  if (agent.slot_ >= 0) return;
  agent.slot_ = static_cast<int>(impl_->agents.size());
  impl_->agents.push_back(&agent);
  agent.teleported_ = true;
  if (impl_->mesh && !impl_->tornDown) impl_->place(agent);
}

void NavigationWorld::remove(NavMeshAgent& agent) {
  if (agent.slot_ < 0) return;
  if (agent.crowdIndex_ >= 0 && impl_->crowd) impl_->crowd->removeAgent(agent.crowdIndex_);
  agent.crowdIndex_ = -1;
  impl_->removeWalker(agent);
  auto& list = impl_->agents;
  const auto slot = static_cast<std::size_t>(agent.slot_);
  // The last agent fills the gap, so removal needs no shifting but changes the order: removing
  // slot 1 of 5 moves the agent from slot 4 to slot 1.
  list[slot] = list.back();
  list[slot]->slot_ = agent.slot_;
  list.pop_back();
  // Must follow the swap: when the removed agent is itself the last, the line that renumbers the
  // moved agent writes its old slot back.
  agent.slot_ = -1;
  agent.onMesh_ = false;
  agent.velocity_ = Vector3(0);
}

bool NavigationWorld::warp(NavMeshAgent& agent, const Vector3& position) {
  if (agent.slot_ < 0 || impl_->tornDown) return false;
  if (!impl_->placeAt(agent, position)) return false;
  agent.onMesh_ = true;
  // The agent has just been placed, so the pending placement is cancelled.
  agent.teleported_ = false;
  return true;
}

float NavigationWorld::remainingDistance(const NavMeshAgent& agent) const { return impl_->remaining(agent); }

}  // namespace tri
