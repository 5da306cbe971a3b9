#include "platform/nav/NavigationWorld.h"

#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshBuilder.h"
#include "platform/physics/Collider.h"

namespace tri {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// How far (metres) an agent may stand from the mesh and still be put on it.
constexpr float kPlaceReach = 2.0f;
// An outside move of the object shorter than this (metres) slides the agent; a longer one places it anew.
constexpr float kNudgeReach = 1.0f;
// A moving destination within this many metres of the last one slides the path's end along the
// mesh instead of searching the whole path again.
constexpr float kRetargetReach = 3.0f;
// The slid path is searched again from scratch at least this often (seconds of game time), and a
// destination that cannot be slid is searched at most this often.
constexpr double kReplanPeriod = 2.0;
constexpr double kMinReplanInterval = 0.25;
constexpr int kCornerBuffer = 64;
constexpr int kQueryNodes = 2048;

float sanitized(float v, float fallback, float min) { return std::isfinite(v) && v >= min ? v : fallback; }

float distance3(const float* a, const float* b) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

std::uint64_t hashPoint(const Vector3& p) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (int i = 0; i < 3; ++i) {
    h ^= std::bit_cast<std::uint32_t>(p[i]);
    h *= 0x100000001b3ull;
  }
  return h ^ (h >> 29);
}

}  // namespace

struct NavigationWorld::Impl {
  explicit Impl(Scene& s) : scene(s) {}
  ~Impl() { release(); }

  Scene& scene;
  nav::BuildSettings settings;
  nav::NavMeshPtr mesh;
  dtNavMeshQuery* query = nullptr;
  dtCrowd* crowd = nullptr;
  int crowdCapacity = 0;
  float crowdRadius = 0;
  dtQueryFilter filter;
  std::string error;
  int polygons = 0;
  Vector3 boundsMin{0}, boundsMax{0};
  bool triedLazyBuild = false;
  bool tornDown = false;
  std::vector<NavMeshAgent*> agents;

  // Destinations resolved to the mesh this frame: agents chasing the same point share one search.
  struct Target {
    std::uint64_t stamp = 0;
    Vector3 key{0};
    dtPolyRef ref = 0;
    float point[3] = {0, 0, 0};
  };
  std::vector<Target> targets;
  Target spill;
  std::uint64_t stamp = 0;
  float corners[kCornerBuffer * 3];
  unsigned char cornerFlags[kCornerBuffer];
  dtPolyRef cornerPolys[kCornerBuffer];

  void release() {
    for (NavMeshAgent* a : agents) a->crowdIndex_ = -1;
    dtFreeCrowd(crowd);
    crowd = nullptr;
    crowdCapacity = 0;
    dtFreeNavMeshQuery(query);
    query = nullptr;
    mesh.reset();
    polygons = 0;
  }

  nav::Geometry gather() const {
    nav::Geometry g;
    auto excluded = [](const Collider& c) {
      // An agent's own colliders move with it; leaving them in would punch a hole where it stands.
      return !c.enabled() || c.isTrigger || c.attachedRigidbody() ||
             c.gameObject().getComponentInParent<NavMeshAgent>();
    };
    for (BoxCollider* c : scene.findAll<BoxCollider>()) {
      if (excluded(*c)) continue;
      const Transform& t = c->transform();
      nav::WorldBox b;
      b.center = t.transformPoint(c->center);
      b.rotation = t.rotation();
      b.halfExtents = glm::abs(c->size * t.worldScale()) * 0.5f;
      (c->walkable ? g.ground : g.obstacles).push_back(b);
    }
    // Round shapes only block: their bounding boxes are cleared.
    for (SphereCollider* c : scene.findAll<SphereCollider>()) {
      if (excluded(*c)) continue;
      const Transform& t = c->transform();
      Vector3 s = glm::abs(t.worldScale());
      nav::WorldBox b;
      b.center = t.transformPoint(c->center);
      b.halfExtents = Vector3(std::abs(c->radius) * std::max({s.x, s.y, s.z}));
      g.obstacles.push_back(b);
    }
    for (CapsuleCollider* c : scene.findAll<CapsuleCollider>()) {
      if (excluded(*c)) continue;
      const Transform& t = c->transform();
      Vector3 half(std::abs(c->radius));
      const int axis = std::clamp(c->direction, 0, 2);
      half[axis] = std::max(half[axis], std::abs(c->height) * 0.5f);
      nav::WorldBox b;
      b.center = t.transformPoint(c->center);
      b.rotation = t.rotation();
      b.halfExtents = half * glm::abs(t.worldScale());
      g.obstacles.push_back(b);
    }
    return g;
  }

  dtCrowdAgentParams paramsFor(NavMeshAgent& a, float maxSpeed) const {
    dtCrowdAgentParams p;
    std::memset(&p, 0, sizeof(p));
    p.radius = sanitized(a.radius, settings.agentRadius, 0.01f);
    p.height = sanitized(a.height, settings.agentHeight, 0.01f);
    p.maxAcceleration = sanitized(a.acceleration, 8.0f, 0.0f);
    p.maxSpeed = maxSpeed;
    p.collisionQueryRange = p.radius * 12.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                    DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    p.userData = &a;
    return p;
  }

  float wantedSpeed(const NavMeshAgent& a) const { return sanitized(a.speed, 0.0f, 0.0f); }

  // A crowd that fits `needed` agents of radius up to `radius`; an outgrown one is replaced and
  // its agents carried over where they stand.
  bool ensureCrowd(int needed, float radius) {
    if (!mesh) return false;
    if (crowd && needed <= crowdCapacity && radius <= crowdRadius) return true;
    int capacity = std::max({64, crowdCapacity, static_cast<int>(std::bit_ceil(static_cast<unsigned>(needed)))});
    float maxRadius = std::max({settings.agentRadius, crowdRadius, radius});
    dtCrowd* fresh = dtAllocCrowd();
    if (!fresh || !fresh->init(capacity, maxRadius, mesh.get())) {
      dtFreeCrowd(fresh);
      return false;
    }
    dtObstacleAvoidanceParams avoid;
    avoid.velBias = 0.5f;
    avoid.weightDesVel = 2.0f;
    avoid.weightCurVel = 0.75f;
    avoid.weightSide = 0.75f;
    avoid.weightToi = 2.5f;
    avoid.horizTime = 2.5f;
    avoid.gridSize = 33;
    avoid.adaptiveDivs = 5;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 1;
    fresh->setObstacleAvoidanceParams(0, &avoid);
    dtCrowd* old = crowd;
    crowd = fresh;
    crowdCapacity = capacity;
    crowdRadius = maxRadius;
    for (NavMeshAgent* a : agents) {
      if (a->crowdIndex_ < 0 || !old) continue;
      const dtCrowdAgent* ag = old->getAgent(a->crowdIndex_);
      float pos[3] = {ag->npos[0], ag->npos[1], ag->npos[2]};
      a->crowdIndex_ = -1;
      addToCrowd(*a, pos);
    }
    dtFreeCrowd(old);
    return true;
  }

  bool addToCrowd(NavMeshAgent& a, const float* pos) {
    a.appliedSpeed_ = wantedSpeed(a);
    a.appliedAcceleration_ = a.acceleration;
    a.appliedRadius_ = a.radius;
    a.appliedHeight_ = a.height;
    dtCrowdAgentParams p = paramsFor(a, a.stopped_ ? 0.0f : a.appliedSpeed_);
    int idx = crowd->addAgent(pos, &p);
    if (idx < 0) return false;
    a.crowdIndex_ = idx;
    a.destinationDirty_ = a.hasDestination_;
    a.lastFullRequest_ = -1e30;
    return true;
  }

  bool nearest(const Vector3& p, const Vector3& halfExtents, dtPolyRef& ref, float* out) const {
    ref = 0;
    if (!query) return false;
    const float c[3] = {p.x, p.y, p.z}, e[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
    if (dtStatusFailed(query->findNearestPoly(c, e, &filter, &ref, out))) ref = 0;
    // Detour returns the nearest point of any polygon whose bounds touch the box, which can lie
    // well outside it; beyond the box counts as not found.
    if (ref && (std::abs(out[0] - c[0]) > e[0] || std::abs(out[1] - c[1]) > e[1] || std::abs(out[2] - c[2]) > e[2]))
      ref = 0;
    return ref != 0;
  }

  // The agent's place on the mesh near `p`, or nothing within reach.
  bool placeAt(NavMeshAgent& a, const Vector3& p) {
    if (!mesh || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    float radius = sanitized(a.radius, settings.agentRadius, 0.01f);
    if (!ensureCrowd(static_cast<int>(agents.size()), radius)) return false;
    const float reach = std::max(kPlaceReach, 2.0f * radius);
    dtPolyRef ref;
    float pos[3];
    if (!nearest(p, Vector3(reach, std::max(reach, sanitized(a.height, 2.0f, 0.01f)), reach), ref, pos)) return false;
    if (a.crowdIndex_ >= 0) crowd->removeAgent(a.crowdIndex_);
    a.crowdIndex_ = -1;
    if (!addToCrowd(a, pos)) return false;
    a.velocity_ = Vector3(0);
    writePose(a, Vector3(pos[0], pos[1], pos[2]), a.transform().rotation());
    return true;
  }

  // A small push (physics, a script nudging it) slides the agent over the mesh and keeps its path;
  // anything farther is a teleport and places it afresh.
  bool nudge(NavMeshAgent& a) {
    if (a.crowdIndex_ < 0 || !crowd || !query) return false;
    dtCrowdAgent* ag = crowd->getEditableAgent(a.crowdIndex_);
    const Vector3 p = a.transform().position();
    const float to[3] = {p.x, p.y, p.z};
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || distance3(to, ag->npos) > kNudgeReach ||
        ag->corridor.getPathCount() == 0)
      return false;
    if (!ag->corridor.movePosition(to, query, &filter)) return false;
    dtVcopy(ag->npos, ag->corridor.getPos());
    return true;
  }

  void place(NavMeshAgent& a) {
    a.teleported_ = false;
    if (nudge(a)) return;
    bool was = a.onMesh_;
    a.onMesh_ = placeAt(a, a.transform().position());
    if (!a.onMesh_) {
      if (a.crowdIndex_ >= 0 && crowd) crowd->removeAgent(a.crowdIndex_);
      a.crowdIndex_ = -1;
      a.velocity_ = Vector3(0);
      if ((was || !a.warnedOffMesh_) && mesh) {
        a.warnedOffMesh_ = true;
        Debug::logWarning("nav: object '" + a.gameObject().path() +
                          "': agent is not on the navigation mesh (none within " + std::to_string(int(kPlaceReach)) +
                          " m); it stays where it is until it is warped near the mesh");
      }
    }
  }

  void writePose(NavMeshAgent& a, const Vector3& p, const Quaternion& q) {
    a.transform().setWorldPoseFrom(p, q, static_cast<TransformListener*>(&a));
  }

  const Target* resolve(const Vector3& p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return nullptr;
    Target* slot = nullptr;
    if (!targets.empty()) {
      const std::size_t mask = targets.size() - 1;
      std::size_t i = hashPoint(p) & mask;
      for (int probe = 0; probe < 8; ++probe, i = (i + 1) & mask) {
        Target& t = targets[i];
        if (t.stamp == stamp && t.key == p) return &t;
        if (t.stamp != stamp) {
          slot = &t;
          break;
        }
      }
    }
    Target& t = slot ? *slot : spill;  // a crowded table just means no sharing for this point
    t.stamp = stamp;
    t.key = p;
    // Near the point first; a point far off the mesh (a flying target) falls back to the whole mesh.
    const Vector3 ladder[2] = {Vector3(2, 4, 2), Vector3(8, 32, 8)};
    for (const Vector3& e : ladder)
      if (nearest(p, e, t.ref, t.point)) return &t;
    Vector3 centre = (boundsMin + boundsMax) * 0.5f, half = (boundsMax - boundsMin) * 0.5f;
    nearest(p, glm::abs(p - centre) + half + Vector3(1), t.ref, t.point);
    return &t;
  }

  void pushParams(NavMeshAgent& a, float maxSpeed) {
    dtCrowdAgentParams p = paramsFor(a, maxSpeed);
    crowd->updateAgentParameters(a.crowdIndex_, &p);
  }

  void applyDestination(NavMeshAgent& a, double now) {
    const Target* t = resolve(a.destination_);
    if (!t || !t->ref) {
      a.destinationDirty_ = false;
      a.resolvedValid_ = false;
      return;
    }
    a.resolved_ = Vector3(t->point[0], t->point[1], t->point[2]);
    a.resolvedValid_ = true;
    dtCrowdAgent* ag = crowd->getEditableAgent(a.crowdIndex_);
    switch (ag->targetState) {
      case DT_CROWDAGENT_TARGET_REQUESTING:
      case DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE:
        // Not searched yet: the search will simply start toward the newer point.
        ag->targetRef = t->ref;
        dtVcopy(ag->targetPos, t->point);
        a.destinationDirty_ = false;
        return;
      case DT_CROWDAGENT_TARGET_WAITING_FOR_PATH:
        return;  // a search is running; the point is applied once it is back
      case DT_CROWDAGENT_TARGET_VALID:
        if (now - a.lastFullRequest_ < kReplanPeriod && distance3(t->point, ag->targetPos) <= kRetargetReach &&
            ag->corridor.getPathCount() > 0 && ag->corridor.moveTargetPosition(t->point, query, &filter) &&
            distance3(ag->corridor.getTarget(), t->point) < 0.01f) {
          ag->targetRef = ag->corridor.getLastPoly();
          dtVcopy(ag->targetPos, ag->corridor.getTarget());
          a.destinationDirty_ = false;
          return;
        }
        if (now - a.lastFullRequest_ < kMinReplanInterval) return;  // try again next frame
        break;
      default:
        break;
    }
    crowd->requestMoveTarget(a.crowdIndex_, t->ref, t->point);
    a.lastFullRequest_ = now;
    a.destinationDirty_ = false;
  }

  // Path length ahead of the agent along its corners; straight-line while the path is not searched yet.
  float remaining(const NavMeshAgent& a) {
    if (!a.hasDestination_) return 0;
    if (!a.onMesh_ || a.crowdIndex_ < 0 || !crowd) return kInf;
    dtCrowdAgent* ag = crowd->getEditableAgent(a.crowdIndex_);
    if (a.destinationDirty_ || ag->targetState != DT_CROWDAGENT_TARGET_VALID) {
      if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED || ag->targetState == DT_CROWDAGENT_TARGET_NONE) {
        if (!a.destinationDirty_) return kInf;
      }
      Vector3 goal = a.resolvedValid_ && !a.destinationDirty_ ? a.resolved_ : a.destination_;
      return glm::length(goal - Vector3(ag->npos[0], ag->npos[1], ag->npos[2]));
    }
    int n = ag->corridor.findCorners(corners, cornerFlags, cornerPolys, kCornerBuffer, query, &filter);
    float sum = 0;
    const float* from = ag->npos;
    for (int i = 0; i < n; ++i) {
      sum += distance3(from, &corners[i * 3]);
      from = &corners[i * 3];
    }
    if (n == kCornerBuffer && !(cornerFlags[n - 1] & DT_STRAIGHTPATH_END))
      sum += distance3(from, ag->corridor.getTarget());
    return sum;
  }

  // Speed the crowd should steer with this frame: braking when stopped or within stopping distance.
  float steeringSpeed(NavMeshAgent& a) {
    if (a.stopped_ || !a.hasDestination_) return 0.0f;
    const float speed = wantedSpeed(a);
    const float stop = sanitized(a.stoppingDistance, 0.0f, 0.0f);
    if (stop <= 0) return speed;
    const dtCrowdAgent* ag = crowd->getAgent(a.crowdIndex_);
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID || a.destinationDirty_) return speed;
    // The crowd's own few corners give a lower bound; only a short one needs the full walk.
    float bound = 0;
    const float* from = ag->npos;
    for (int i = 0; i < ag->ncorners; ++i) {
      bound += distance3(from, &ag->cornerVerts[i * 3]);
      from = &ag->cornerVerts[i * 3];
    }
    if (bound > stop) return speed;
    bool ends = ag->ncorners > 0 && (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END);
    float left = ends || ag->ncorners == 0 ? bound : remaining(a);
    return left <= stop ? 0.0f : speed;
  }

  // A search that cannot reach the destination ends in whichever polygon looked closest on the way,
  // often not the reachable point nearest to it; sliding the end over the surface toward the
  // destination finds that point. The end then counts as the target so the crowd stops re-searching.
  void refinePartialEnd(NavMeshAgent& a) {
    dtCrowdAgent* ag = crowd->getEditableAgent(a.crowdIndex_);
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID || !a.resolvedValid_ || a.destinationDirty_ ||
        ag->corridor.getPathCount() == 0 || ag->corridor.getLastPoly() == ag->targetRef)
      return;
    const float goal[3] = {a.resolved_.x, a.resolved_.y, a.resolved_.z};
    for (int i = 0; i < 8; ++i) {
      float before[3];
      dtVcopy(before, ag->corridor.getTarget());
      if (!ag->corridor.moveTargetPosition(goal, query, &filter) || distance3(before, ag->corridor.getTarget()) < 0.01f)
        break;
    }
    ag->targetRef = ag->corridor.getLastPoly();
    dtVcopy(ag->targetPos, ag->corridor.getTarget());
  }

  void turnAndWrite(NavMeshAgent& a, float dt) {
    const dtCrowdAgent* ag = crowd->getAgent(a.crowdIndex_);
    a.velocity_ = Vector3(ag->vel[0], ag->vel[1], ag->vel[2]);
    const Vector3 pos(ag->npos[0], ag->npos[1], ag->npos[2]);
    Transform& t = a.transform();
    Quaternion q = t.rotation();
    bool turned = false;
    const float vx = a.velocity_.x, vz = a.velocity_.z;
    if (vx * vx + vz * vz > 1e-4f) {
      const Vector3 f = q * Vector3(0, 0, 1);
      if (f.x * f.x + f.z * f.z > 1e-8f) {
        const float want = std::atan2(vx, vz) * math::kRadToDeg;
        const float have = std::atan2(f.x, f.z) * math::kRadToDeg;
        float delta = std::remainder(want - have, 360.0f);
        const float maxStep = sanitized(a.angularSpeed, 0.0f, 0.0f) * dt;
        delta = std::clamp(delta, -maxStep, maxStep);
        if (std::abs(delta) > 1e-5f) {
          q = math::angleAxis(delta, Vector3(0, 1, 0)) * q;
          turned = true;
        }
      }
    }
    if (turned || pos != t.position()) writePose(a, pos, q);
  }

  void step(float dt) {
    if (tornDown) return;
    if (!mesh) {
      if (agents.empty() || triedLazyBuild) return;
      triedLazyBuild = true;
      if (!buildNow()) return;
    }
    for (std::size_t i = 0; i < agents.size(); ++i)
      if (agents[i]->teleported_) place(*agents[i]);
    if (!(dt > 0) || !crowd) return;  // paused: nothing moves, velocities are kept for the resume

    const double now = Time::timeAsDouble();
    ++stamp;
    const std::size_t wanted = std::bit_ceil(agents.size() * 2 + 16);
    if (targets.size() < wanted) targets.assign(wanted, Target{});
    for (NavMeshAgent* a : agents) {
      if (a->crowdIndex_ < 0) continue;
      if (a->radius != a->appliedRadius_ || a->height != a->appliedHeight_ ||
          a->acceleration != a->appliedAcceleration_) {
        if (!ensureCrowd(static_cast<int>(agents.size()), sanitized(a->radius, settings.agentRadius, 0.01f))) continue;
        a->appliedRadius_ = a->radius;
        a->appliedHeight_ = a->height;
        a->appliedAcceleration_ = a->acceleration;
        a->appliedSpeed_ = -1;  // forces the push below
      }
      if (a->destinationDirty_) {
        applyDestination(*a, now);
      } else if (!a->hasDestination_) {
        const unsigned char state = crowd->getAgent(a->crowdIndex_)->targetState;
        if (state != DT_CROWDAGENT_TARGET_NONE && state != DT_CROWDAGENT_TARGET_VELOCITY)
          crowd->resetMoveTarget(a->crowdIndex_);
      }
      const float speed = steeringSpeed(*a);
      if (speed != a->appliedSpeed_) {
        a->appliedSpeed_ = speed;
        pushParams(*a, speed);
      }
    }
    crowd->update(dt, nullptr);
    for (NavMeshAgent* a : agents) {
      if (a->crowdIndex_ < 0) continue;
      refinePartialEnd(*a);
      turnAndWrite(*a, dt);
    }
  }

  bool buildNow() {
    release();
    settings = nav::settingsFromEngine();
    nav::Geometry g = gather();
    if (g.ground.empty()) {
      error = "no walkable surface: mark the ground's static box colliders walkable";
      return false;
    }
    nav::BuildResult r = nav::build(g, settings);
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
    query = dtAllocNavMeshQuery();
    if (!query || dtStatusFailed(query->init(mesh.get(), kQueryNodes))) {
      error = "out of memory for navigation queries";
      Debug::logError("nav: scene '" + scene.name() + "': " + error);
      release();
      return false;
    }
    for (NavMeshAgent* a : agents) a->teleported_ = true;
    return true;
  }
};

NavigationWorld::NavigationWorld(Scene& scene) : SceneSystem(scene), impl_(std::make_unique<Impl>(scene)) {}
NavigationWorld::~NavigationWorld() {
  for (NavMeshAgent* a : impl_->agents) {
    a->world_ = nullptr;
    a->slot_ = -1;
    a->crowdIndex_ = -1;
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
    impl_->triedLazyBuild = true;
    impl_->buildNow();
  }
  for (std::size_t i = 0; i < impl_->agents.size(); ++i)
    if (impl_->agents[i]->teleported_ && impl_->mesh) impl_->place(*impl_->agents[i]);
}

void NavigationWorld::afterUpdate(float dt) { impl_->step(dt); }

void NavigationWorld::teardown() {
  impl_->release();
  impl_->tornDown = true;
}

bool NavigationWorld::rebuild() {
  if (impl_->tornDown) return false;
  impl_->triedLazyBuild = true;
  if (!impl_->buildNow()) {
    if (impl_->error.rfind("no walkable", 0) == 0)
      Debug::logError("nav: scene '" + scene_.name() + "': no navigation mesh: " + impl_->error);
    return false;
  }
  for (std::size_t i = 0; i < impl_->agents.size(); ++i) impl_->place(*impl_->agents[i]);
  return true;
}

bool NavigationWorld::hasMesh() const { return impl_->mesh != nullptr; }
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
  auto& list = impl_->agents;
  const auto slot = static_cast<std::size_t>(agent.slot_);
  list[slot] = list.back();
  list[slot]->slot_ = agent.slot_;
  list.pop_back();
  agent.slot_ = -1;
  agent.onMesh_ = false;
  agent.velocity_ = Vector3(0);
}

bool NavigationWorld::warp(NavMeshAgent& agent, const Vector3& position) {
  if (agent.slot_ < 0 || impl_->tornDown) return false;
  if (!impl_->placeAt(agent, position)) return false;
  agent.onMesh_ = true;
  agent.teleported_ = false;
  return true;
}

float NavigationWorld::remainingDistance(const NavMeshAgent& agent) const { return impl_->remaining(agent); }

}  // namespace tri
