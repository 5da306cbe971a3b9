// Agents without avoidance: they follow their path alone, outside the crowd, which is where the
// crowd's cost goes (neighbour search, velocity sampling, separation). A plan reads the shared
// field of the destination's polygon (NavPathField.cpp) for the next few polygons toward it, runs
// Detour's funnel over them and keeps the first corner as the waypoint; the agent steers straight
// at it with its speed and acceleration and slides over the mesh surface (so it never leaves the
// mesh). A step that stays inside the agent's polygon is a plain move and the polygon's height.
// A plan stays good while the agent walks toward its waypoint inside the plan's polygons: it is
// made again when the waypoint is reached (0.5 m), the agent leaves those polygons or is held back
// by an edge, or the destination changes in a way that changes the plan. A destination that moves
// to another polygon changes the field; the plan still holds when the new field leads along the
// same polygons. A destination that the field does not connect to the agent (another island) is
// searched for the agent alone and walked to its nearest reachable point, as crowd agents do.
#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourPathCorridor.h>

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
  bool heldBack = false;
  return slide(w, to, heldBack);
}

// Whether the plan still leads to a destination that moved to `point` on polygon `ref`.
bool NavigationWorld::Impl::planHolds(Walker& w, dtPolyRef ref, const float* point) {
  if (!w.viaField || !w.hasCorner || w.pathCount == 0) return false;
  if (w.reachesDest) {
    // The waypoint is a corner on the way into the destination's polygon, and the rest of the way
    // runs on from it to anywhere in that polygon: a target moving a little about the polygon
    // (from where it was when the plan was made, by a tenth of its distance from the agent then,
    // at least 3 m) leaves the waypoint where it is. A waypoint that is the end itself moves with
    // the target.
    if (ref != w.destRef || w.cornerIsEnd || distance3(point, w.plannedFor) > w.holdReach) return false;
    w.restAfterCorner = w.legs + distance3(w.legFrom, point);
    return true;
  }
  if (ref == w.destRef) return true;  // the same field and the same polygons ahead
  // Another field: the plan holds where the new field leads along the same polygons.
  const PathField* f = fieldFor(ref);
  if (!f) return false;
  for (int i = w.along; i + 1 < w.pathCount; ++i)
    if (f->next[static_cast<std::size_t>(polyIndex(w.path[i]))] != polyIndex(w.path[i + 1])) return false;
  // The new destination's polygon is the plan's last: the end would be the destination itself.
  const float tailCost = f->cost[static_cast<std::size_t>(w.tail)];
  if (!(tailCost > 0 && tailCost < kInf)) return false;
  w.restAfterCorner = w.legs + distance3(w.legFrom, &polyCentres[static_cast<std::size_t>(w.tail) * 3]) + tailCost;
  return true;
}

void NavigationWorld::Impl::retarget(Walker& w, dtPolyRef ref, const float* point) {
  if (!ref) {
    w.due = Walker::Due::Now;
  } else if (planHolds(w, ref, point)) {
    // Nothing to plan; a plan that was waiting for the old point waits on.
  } else {
    // A moving target: the agent has a waypoint to walk to while the plan waits its turn.
    const bool near = w.destRef && distance3(point, w.dest) <= kRetargetReach;
    const auto due = near && w.hasCorner ? Walker::Due::Soon : Walker::Due::Now;
    if (due > w.due) w.due = due;
  }
  w.destRef = ref;
  if (ref) dtVcopy(w.dest, point);
}

void NavigationWorld::Impl::planWalker(Walker& w) {
  w.due = Walker::Due::None;
  w.waited = 0;
  w.hasCorner = false;
  w.pathCount = 0;
  w.along = 0;
  w.viaField = false;
  w.reachesDest = false;
  w.tail = -1;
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
    w.viaField = true;
    if (walkPath[n - 1] == w.destRef) {
      dtVcopy(end, w.dest);
      w.reachesDest = true;
    } else {
      dtVcopy(end, &polyCentres[static_cast<std::size_t>(at) * 3]);
      rest = f->cost[static_cast<std::size_t>(at)];
      w.tail = at;
    }
  } else {
    if (dtStatusFailed(query->findPath(w.ref, w.destRef, w.pos, w.dest, &filter, walkPath, &n, kWalkPathMax)) || n == 0)
      return;
    w.reachesDest = true;  // whether it reaches the point or the nearest it can, the end moves with it
    if (walkPath[n - 1] == w.destRef) {
      dtVcopy(end, w.dest);
    } else {
      if (dtStatusFailed(query->closestPointOnPoly(walkPath[n - 1], w.dest, end, nullptr))) return;
      // The search ends in whichever polygon looked closest on its way, often not the reachable
      // point nearest to the destination: sliding the end over the surface toward it finds that.
      for (int i = 0; i < 8; ++i) {
        float moved[3];
        dtPolyRef visited[16];
        int count = 0;
        if (dtStatusFailed(query->moveAlongSurface(walkPath[n - 1], end, w.dest, &filter, moved, visited, &count, 16)) ||
            count == 0)
          break;
        n = dtMergeCorridorEndMoved(walkPath, n, kWalkPathMax, visited, count);
        const bool still = distance2d(moved, end) < 0.01f;
        dtVcopy(end, moved);
        settle(walkPath[n - 1], end);
        if (still) break;
      }
    }
  }
  w.pathCount = std::min(n, kWalkAhead);
  std::copy(walkPath, walkPath + w.pathCount, w.path);
  dtVcopy(w.plannedFor, w.dest);
  w.holdReach = std::max(kRetargetReach, 0.1f * distance3(w.pos, w.dest));
  int count = 0;
  if (dtStatusFailed(
          query->findStraightPath(w.pos, end, walkPath, n, straight, straightFlags, straightRefs, &count, 3, 0)) ||
      count < 2) {
    // Already there: the end is where the agent stands.
    dtVcopy(w.corner, end);
    w.hasCorner = true;
    w.cornerIsEnd = rest == 0;
    w.legs = 0;
    dtVcopy(w.legFrom, end);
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
  // The legs between the waypoint and the last corner before the end; the end is reached in a
  // straight line from there.
  float after = 0;
  const float* at = &straight[pick * 3];
  const int lastCorner = (straightFlags[count - 1] & DT_STRAIGHTPATH_END) ? count - 2 : count - 1;
  for (int i = pick + 1; i <= lastCorner; ++i) {
    after += distance3(at, &straight[i * 3]);
    at = &straight[i * 3];
  }
  w.legs = after;
  dtVcopy(w.legFrom, at);
  w.restAfterCorner = after + distance3(at, end) + rest;
}

// Moves the walker toward `to` over the mesh (false when it cannot move at all); `heldBack` tells
// whether an edge stopped it short.
bool NavigationWorld::Impl::slide(Walker& w, const float* to, bool& heldBack) {
  heldBack = false;
  if (insidePolygon(w.ref, to)) {
    dtVcopy(w.pos, to);
    settle(w.ref, w.pos);
    return true;
  }
  float result[3];
  dtPolyRef visited[16];
  int count = 0;
  if (dtStatusFailed(query->moveAlongSurface(w.ref, w.pos, to, &filter, result, visited, &count, 16)) || count == 0)
    return false;
  heldBack = distance2d(result, to) > 1e-3f;
  w.ref = visited[count - 1];
  settle(w.ref, result);
  dtVcopy(w.pos, result);
  // Over polygons the plan does not name, the plan no longer describes the way.
  if (w.pathCount > 0 && w.path[w.along] != w.ref) {
    int found = -1;
    for (int i = 0; i < w.pathCount && found < 0; ++i)
      if (w.path[i] == w.ref) found = i;
    if (found >= 0)
      w.along = found;
    else
      w.due = Walker::Due::Now;
  }
  return true;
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
  int softPlans = 0;
  for (Walker& w : walkers) {
    if (!w.agent) continue;
    NavMeshAgent& a = *w.agent;
    if (a.destinationDirty_) {
      a.destinationDirty_ = false;
      const Target* t = resolve(a.destination_);
      if (t && t->ref) {
        retarget(w, t->ref, t->point);
        a.resolved_ = Vector3(t->point[0], t->point[1], t->point[2]);
        a.resolvedValid_ = true;
      } else {
        retarget(w, 0, nullptr);
        a.resolvedValid_ = false;
      }
    }
    if (!a.hasDestination_) {
      w.destRef = 0;
      w.hasCorner = false;
      w.due = Walker::Due::None;
    } else {
      if (w.hasCorner && !w.cornerIsEnd && distance2d(w.pos, w.corner) <= kWaypointReach) w.due = Walker::Due::Now;
      // Plans that may wait are spread over frames when many fall due at once (a target that
      // crosses into another polygon), none waiting long.
      if (w.due == Walker::Due::Soon && softPlans < kSoftPlansPerFrame) {
        ++softPlans;
        planWalker(w);
      } else if (w.due == Walker::Due::Now || (w.due == Walker::Due::Soon && ++w.waited >= kSoftPlanWait)) {
        planWalker(w);
      }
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
      // Held back by an edge: the waypoint is out of a straight walk from here.
      bool heldBack = false;
      if (slide(w, to, heldBack) && heldBack && w.due == Walker::Due::None && w.hasCorner) w.due = Walker::Due::Soon;
    } else {
      w.vel[0] = w.vel[2] = 0;
    }
    applyMotion(a, Vector3(w.pos[0], w.pos[1], w.pos[2]), Vector3(w.vel[0], w.vel[1], w.vel[2]), dt);
  }
}

}  // namespace tri
