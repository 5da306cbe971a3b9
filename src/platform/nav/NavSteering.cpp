// Each agent's steering on the mesh: where it is placed (the nearest point within reach, or off
// the mesh with one warning), how a small outside push slides it along its corridor, how its
// destination is resolved to the mesh (once per point per frame, shared through a small hash
// table) and handed to the crowd (sliding the path's end for a target that moved a little,
// searching anew at most every so often), the speed it steers with near its stopping distance,
// the path length left, and the turn of its object toward its velocity.
#include <recastnavigation/DetourCommon.h>

#include <algorithm>

#include "platform/core/Compat.h"
#include "platform/core/Log.h"
#include "platform/nav/NavInternal.h"

namespace tri {

using namespace nav_detail;

namespace {

std::uint64_t hashPoint(const Vector3& p) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (int i = 0; i < 3; ++i) {
    h ^= compat::bit_cast<std::uint32_t>(p[i]);
    h *= 0x100000001b3ull;
  }
  return h ^ (h >> 29);
}

// The point of the mesh nearest to a point anywhere, measured as Detour's own nearest search
// measures it, over every polygon of the mesh's bounds: the same work wherever the point is (a
// search box around a far point would span a grid of empty tiles that grows with its distance).
class NearestOnMesh : public dtPolyQuery {
 public:
  NearestOnMesh(const dtNavMeshQuery& query, const float* from) : query_(query), from_(from) {}
  void process(const dtMeshTile* tile, dtPoly**, dtPolyRef* refs, int count) override {
    for (int i = 0; i < count; ++i) {
      float closest[3], diff[3];
      bool over = false;
      query_.closestPointOnPoly(refs[i], from_, closest, &over);
      dtVsub(diff, from_, closest);
      // Directly above or below a polygon within climb height counts as on it, as in Detour's own.
      float d = dtVlenSqr(diff);
      if (over) {
        d = std::abs(diff[1]) - tile->header->walkableClimb;
        d = d > 0 ? d * d : 0;
      }
      if (d < best) {
        best = d;
        ref = refs[i];
        dtVcopy(point, closest);
      }
    }
  }
  float best = kInf;
  dtPolyRef ref = 0;
  float point[3] = {0, 0, 0};

 private:
  const dtNavMeshQuery& query_;
  const float* from_;
};

}  // namespace

bool NavigationWorld::Impl::nearest(const Vector3& p, const Vector3& halfExtents, dtPolyRef& ref, float* out) const {
  ref = 0;
  if (!query) return false;
  const float c[3] = {p.x, p.y, p.z}, e[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
  // A box clear of the mesh's bounds holds no polygon (and Detour's tile lookup overflows for a
  // point very far off).
  for (int i = 0; i < 3; ++i)
    if (c[i] + e[i] < boundsMin[i] - 1 || c[i] - e[i] > boundsMax[i] + 1) return false;
  if (dtStatusFailed(query->findNearestPoly(c, e, &filter, &ref, out))) ref = 0;
  // Detour returns the nearest point of any polygon whose bounds touch the box, which can lie
  // well outside it; beyond the box counts as not found.
  if (ref && (std::abs(out[0] - c[0]) > e[0] || std::abs(out[1] - c[1]) > e[1] || std::abs(out[2] - c[2]) > e[2]))
    ref = 0;
  return ref != 0;
}

// The agent's place on the mesh near `p`, or nothing within reach.
bool NavigationWorld::Impl::placeAt(NavMeshAgent& a, const Vector3& p) {
  if (!mesh || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
  float radius = sanitized(a.radius, settings.agentRadius, 0.01f);
  if (a.avoidance && !ensureCrowd(static_cast<int>(agents.size()), radius)) return false;
  const float reach = std::max(kPlaceReach, 2.0f * radius);
  dtPolyRef ref;
  float pos[3];
  if (!nearest(p, Vector3(reach, std::max(reach, sanitized(a.height, 2.0f, 0.01f)), reach), ref, pos)) return false;
  if (a.crowdIndex_ >= 0) crowd->removeAgent(a.crowdIndex_);
  a.crowdIndex_ = -1;
  if (a.avoidance) {
    removeWalker(a);
    if (!addToCrowd(a, pos)) return false;
  } else {
    addWalker(a, ref, pos);
  }
  a.velocity_ = Vector3(0);
  writePose(a, Vector3(pos[0], pos[1], pos[2]), a.transform().rotation());
  return true;
}

// A small push (physics, a script nudging it) slides the agent over the mesh and keeps its path;
// anything farther is a teleport and places it afresh.
bool NavigationWorld::Impl::nudge(NavMeshAgent& a) {
  if (nudgeWalker(a)) return true;
  if (a.crowdIndex_ < 0 || !a.avoidance || !crowd || !query) return false;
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

void NavigationWorld::Impl::place(NavMeshAgent& a) {
  a.teleported_ = false;
  if (nudge(a)) return;
  bool was = a.onMesh_;
  a.onMesh_ = placeAt(a, a.transform().position());
  if (!a.onMesh_) {
    if (a.crowdIndex_ >= 0 && crowd) crowd->removeAgent(a.crowdIndex_);
    a.crowdIndex_ = -1;
    removeWalker(a);
    a.velocity_ = Vector3(0);
    if ((was || !a.warnedOffMesh_) && mesh) {
      a.warnedOffMesh_ = true;
      Debug::logWarning("nav: object '" + a.gameObject().path() +
                        "': agent is not on the navigation mesh (none within " + std::to_string(int(kPlaceReach)) +
                        " m); it stays where it is until it is warped near the mesh");
    }
  }
}

void NavigationWorld::Impl::writePose(NavMeshAgent& a, const Vector3& p, const Quaternion& q) {
  a.transform().setWorldPoseFrom(p, q, static_cast<TransformListener*>(&a));
}

const NavigationWorld::Impl::Target* NavigationWorld::Impl::resolve(const Vector3& p) {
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
  const Vector3 centre = (boundsMin + boundsMax) * 0.5f, half = (boundsMax - boundsMin) * 0.5f + Vector3(1);
  // A point more than a kilometre past the mesh's bounds is brought in to that distance, axis by
  // axis: from there on only which side it lies on tells polygons apart, and squared distances
  // still tell them apart to a fraction of a metre (and cannot overflow).
  const Vector3 from = glm::clamp(p, boundsMin - Vector3(1000), boundsMax + Vector3(1000));
  const float c[3] = {centre.x, centre.y, centre.z}, e[3] = {half.x, half.y, half.z}, f[3] = {from.x, from.y, from.z};
  NearestOnMesh q(*query, f);
  t.ref = 0;
  if (query && dtStatusSucceed(query->queryPolygons(c, e, &filter, &q)) && q.ref) {
    t.ref = q.ref;
    dtVcopy(t.point, q.point);
  }
  return &t;
}

void NavigationWorld::Impl::applyDestination(NavMeshAgent& a, double now) {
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
float NavigationWorld::Impl::remaining(const NavMeshAgent& a) {
  if (a.walkerIndex_ >= 0) return walkerRemaining(a);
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
float NavigationWorld::Impl::steeringSpeed(NavMeshAgent& a) {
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
void NavigationWorld::Impl::refinePartialEnd(NavMeshAgent& a) {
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

void NavigationWorld::Impl::turnAndWrite(NavMeshAgent& a, float dt) {
  const dtCrowdAgent* ag = crowd->getAgent(a.crowdIndex_);
  applyMotion(a, Vector3(ag->npos[0], ag->npos[1], ag->npos[2]), Vector3(ag->vel[0], ag->vel[1], ag->vel[2]), dt);
}

void NavigationWorld::Impl::applyMotion(NavMeshAgent& a, const Vector3& pos, const Vector3& vel, float dt) {
  a.velocity_ = vel;
  Transform& t = a.transform();
  Quaternion q = t.rotation();
  bool turned = false;
  const float vx = vel.x, vz = vel.z;
  if (vx * vx + vz * vz > 1e-4f) {
    const Vector3 f = q * Vector3(0, 0, 1);
    if (f.x * f.x + f.z * f.z > 1e-8f) {
      // The signed angle about world up from where it faces to where it goes, in one arc tangent;
      // an object already facing its way (the turn would be under the least one below) skips it.
      const float cross = vx * f.z - vz * f.x, dot = vx * f.x + vz * f.z;
      float delta = 0;
      if (!(dot > 0 && std::abs(cross) <= 1.7e-7f * dot)) delta = std::atan2(cross, dot) * math::kRadToDeg;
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

}  // namespace tri
