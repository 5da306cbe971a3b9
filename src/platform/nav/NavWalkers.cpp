// Agents without avoidance: they follow their path alone, outside the crowd, which is where the
// crowd's cost goes (neighbour search, velocity sampling, separation). A plan reads the shared
// field of the destination's polygon (NavPathField.cpp) for the next few polygons toward it, runs
// Detour's funnel over them and keeps the first corner as the waypoint; the agent steers straight
// at it with its speed and acceleration and slides over the mesh surface (so it never leaves the
// mesh). A plan is made when the destination changes, when the waypoint is reached (0.5 m), and
// every half second anyway; the steps in between cost one surface move each. A destination that
// the field does not connect to the agent (another island) is searched for the agent alone and
// walked to its nearest reachable point, as crowd agents do.
#include <recastnavigation/DetourCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/nav/NavInternal.h"

namespace tri {

using namespace nav_detail;

namespace {

float distance2d(const float* a, const float* b) {
  const float dx = a[0] - b[0], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

int NavigationWorld::Impl::addWalker(NavMeshAgent& a, dtPolyRef ref, const float* pos) {
  int index = a.walkerIndex_;
  if (index < 0) {
    if (!freeWalkers.empty()) {
      index = freeWalkers.back();
      freeWalkers.pop_back();
    } else {
      index = static_cast<int>(walkers.size());
      walkers.emplace_back();
    }
  }
  Walker& w = walkers[static_cast<std::size_t>(index)];
  w = Walker{};
  w.agent = &a;
  w.ref = ref;
  dtVcopy(w.pos, pos);
  a.walkerIndex_ = index;
  a.destinationDirty_ = a.hasDestination_;
  a.appliedSpeed_ = -1;
  return index;
}

void NavigationWorld::Impl::removeWalker(NavMeshAgent& a) {
  if (a.walkerIndex_ < 0) return;
  walkers[static_cast<std::size_t>(a.walkerIndex_)] = Walker{};
  freeWalkers.push_back(a.walkerIndex_);
  a.walkerIndex_ = -1;
}

bool NavigationWorld::Impl::nudgeWalker(NavMeshAgent& a) {
  if (a.walkerIndex_ < 0 || a.avoidance || !query) return false;
  Walker& w = walkers[static_cast<std::size_t>(a.walkerIndex_)];
  const Vector3 p = a.transform().position();
  const float to[3] = {p.x, p.y, p.z};
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || distance3(to, w.pos) > kNudgeReach)
    return false;
  float result[3];
  dtPolyRef visited[16];
  int count = 0;
  if (dtStatusFailed(query->moveAlongSurface(w.ref, w.pos, to, &filter, result, visited, &count, 16)) || count == 0)
    return false;
  w.ref = visited[count - 1];
  float h = 0;
  if (dtStatusSucceed(query->getPolyHeight(w.ref, result, &h))) result[1] = h;
  dtVcopy(w.pos, result);
  return true;
}

void NavigationWorld::Impl::planWalker(Walker& w) {
  w.needsPlan = false;
  w.framesSincePlan = 0;
  w.hasCorner = false;
  if (!w.destRef || !query) return;
  int n = 0;
  float end[3];
  float rest = 0;
  const PathField* f = fieldFor(w.destRef);
  const int from = polyIndex(w.ref);
  if (f && from >= 0 && f->cost[static_cast<std::size_t>(from)] < kInf) {
    int at = from;
    walkPath[n++] = w.ref;
    while (n < kWalkAhead && f->next[static_cast<std::size_t>(at)] >= 0) {
      at = f->next[static_cast<std::size_t>(at)];
      walkPath[n++] = polyBase | static_cast<dtPolyRef>(at);
    }
    if (walkPath[n - 1] == w.destRef) {
      dtVcopy(end, w.dest);
    } else {
      dtVcopy(end, &polyCentres[static_cast<std::size_t>(at) * 3]);
      rest = f->cost[static_cast<std::size_t>(at)];
    }
  } else {
    if (dtStatusFailed(query->findPath(w.ref, w.destRef, w.pos, w.dest, &filter, walkPath, &n, kWalkPathMax)) || n == 0)
      return;
    if (walkPath[n - 1] == w.destRef)
      dtVcopy(end, w.dest);
    else if (dtStatusFailed(query->closestPointOnPoly(walkPath[n - 1], w.dest, end, nullptr)))
      return;
  }
  int count = 0;
  if (dtStatusFailed(
          query->findStraightPath(w.pos, end, walkPath, n, straight, straightFlags, straightRefs, &count, 3, 0)) ||
      count < 2) {
    // Already there: the end is where the agent stands.
    dtVcopy(w.corner, end);
    w.hasCorner = true;
    w.cornerIsEnd = rest == 0;
    w.restAfterCorner = rest;
    return;
  }
  int pick = 1;
  if (pick + 1 < count && !(straightFlags[pick] & DT_STRAIGHTPATH_END) &&
      distance2d(w.pos, &straight[pick * 3]) <= kWaypointReach)
    ++pick;
  dtVcopy(w.corner, &straight[pick * 3]);
  w.hasCorner = true;
  const bool endsHere = (straightFlags[pick] & DT_STRAIGHTPATH_END) != 0;
  w.cornerIsEnd = endsHere && rest == 0;
  float after = 0;
  const float* at = &straight[pick * 3];
  for (int i = pick + 1; i < count; ++i) {
    after += distance3(at, &straight[i * 3]);
    at = &straight[i * 3];
  }
  if (!(straightFlags[count - 1] & DT_STRAIGHTPATH_END)) after += distance3(at, end);
  w.restAfterCorner = after + rest;
}

float NavigationWorld::Impl::walkerRemaining(const NavMeshAgent& a) const {
  if (!a.hasDestination_) return 0;
  if (!a.onMesh_ || a.walkerIndex_ < 0) return kInf;
  const Walker& w = walkers[static_cast<std::size_t>(a.walkerIndex_)];
  if (a.destinationDirty_ || !w.hasCorner) {
    if (!a.destinationDirty_ && !w.destRef) return kInf;
    const Vector3 goal = a.resolvedValid_ && !a.destinationDirty_ ? a.resolved_ : a.destination_;
    return glm::length(goal - Vector3(w.pos[0], w.pos[1], w.pos[2]));
  }
  return distance3(w.pos, w.corner) + w.restAfterCorner;
}

void NavigationWorld::Impl::stepWalkers(float dt) {
  for (Walker& w : walkers) {
    if (!w.agent) continue;
    NavMeshAgent& a = *w.agent;
    if (a.destinationDirty_) {
      a.destinationDirty_ = false;
      const Target* t = resolve(a.destination_);
      if (t && t->ref) {
        w.destRef = t->ref;
        dtVcopy(w.dest, t->point);
        a.resolved_ = Vector3(t->point[0], t->point[1], t->point[2]);
        a.resolvedValid_ = true;
      } else {
        w.destRef = 0;
        a.resolvedValid_ = false;
      }
      w.needsPlan = true;
    }
    if (!a.hasDestination_) {
      w.destRef = 0;
      w.hasCorner = false;
    } else {
      if (w.hasCorner && !w.cornerIsEnd && distance2d(w.pos, w.corner) <= kWaypointReach) w.needsPlan = true;
      if (++w.framesSincePlan >= kReplanFrames) w.needsPlan = true;
      if (w.needsPlan) planWalker(w);
    }

    float speed = w.hasCorner && !a.stopped_ ? wantedSpeed(a) : 0.0f;
    const float stop = sanitized(a.stoppingDistance, 0.0f, 0.0f);
    if (speed > 0 && stop > 0 && walkerRemaining(a) <= stop) speed = 0;
    float want[3] = {0, 0, 0};
    if (speed > 0) {
      const float dx = w.corner[0] - w.pos[0], dz = w.corner[2] - w.pos[2];
      const float d = std::sqrt(dx * dx + dz * dz);
      if (w.cornerIsEnd) {
        // Slow down over the last two radii, as crowd agents do, so the agent comes to rest on the end.
        const float slow = 2.0f * sanitized(a.radius, settings.agentRadius, 0.01f);
        if (d < slow) speed *= d / slow;
      }
      if (d > 1e-4f) {
        want[0] = dx / d * speed;
        want[2] = dz / d * speed;
      }
    }
    float dv[3] = {want[0] - w.vel[0], 0, want[2] - w.vel[2]};
    const float dvLen = std::sqrt(dv[0] * dv[0] + dv[2] * dv[2]);
    const float maxDv = sanitized(a.acceleration, 8.0f, 0.0f) * dt;
    if (dvLen > maxDv && dvLen > 0) {
      dv[0] *= maxDv / dvLen;
      dv[2] *= maxDv / dvLen;
    }
    w.vel[0] += dv[0];
    w.vel[2] += dv[2];
    w.vel[1] = 0;
    if (w.vel[0] * w.vel[0] + w.vel[2] * w.vel[2] > 1e-8f) {
      float to[3] = {w.pos[0] + w.vel[0] * dt, w.pos[1], w.pos[2] + w.vel[2] * dt};
      if (w.cornerIsEnd && distance2d(w.pos, to) > distance2d(w.pos, w.corner)) dtVcopy(to, w.corner);
      float result[3];
      dtPolyRef visited[16];
      int count = 0;
      if (dtStatusSucceed(query->moveAlongSurface(w.ref, w.pos, to, &filter, result, visited, &count, 16)) &&
          count > 0) {
        w.ref = visited[count - 1];
        settle(w.ref, result);
        dtVcopy(w.pos, result);
      }
    } else {
      w.vel[0] = w.vel[2] = 0;
    }
    applyMotion(a, Vector3(w.pos[0], w.pos[1], w.pos[2]), Vector3(w.vel[0], w.vel[1], w.vel[2]), dt);
  }
}

}  // namespace tri
