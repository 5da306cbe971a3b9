// The crowd: Detour's crowd simulates every agent on the mesh once per frame (path corridor,
// steering, avoidance of other agents, collision with the mesh's edges). Before its update each
// agent's parameters and destination are pushed to it only when they changed; after it, the
// crowd's positions and velocities are written back to the agents' objects. The crowd has a
// fixed capacity and agent radius; an outgrown one is replaced with its agents carried over.
#include <recastnavigation/DetourCommon.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/core/Time.h"
#include "platform/nav/NavInternal.h"

namespace tri {

using namespace nav_detail;

dtCrowdAgentParams NavigationWorld::Impl::paramsFor(NavMeshAgent& a, float maxSpeed) const {
  dtCrowdAgentParams p;
  std::memset(&p, 0, sizeof(p));
  p.radius = sanitized(a.radius, settings.agentRadius, 0.01f);
  p.height = sanitized(a.height, settings.agentHeight, 0.01f);
  p.maxAcceleration = sanitized(a.acceleration, 8.0f, 0.0f);
  p.maxSpeed = maxSpeed;
  // Without the look-ahead the neighbours only matter for separation and touching: those within
  // reach of the largest agent are enough.
  p.collisionQueryRange = a.sampling_ ? p.radius * kNeighbourRange
                                      : std::min(p.radius * kNeighbourRange, p.radius + crowdRadius + kTouchMargin);
  p.pathOptimizationRange = p.radius * 30.0f;
  p.separationWeight = 2.0f;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_SEPARATION | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
  if (a.sampling_) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = 0;
  p.userData = &a;
  return p;
}

bool NavigationWorld::Impl::ensureCrowd(int needed, float radius) {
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

bool NavigationWorld::Impl::addToCrowd(NavMeshAgent& a, const float* pos) {
  a.appliedSpeed_ = wantedSpeed(a);
  a.appliedAcceleration_ = a.acceleration;
  a.appliedRadius_ = a.radius;
  a.appliedHeight_ = a.height;
  dtCrowdAgentParams p = paramsFor(a, a.stopped_ ? 0.0f : a.appliedSpeed_);
  int idx = crowd->addAgent(pos, &p);
  if (idx < 0) return false;
  a.crowdIndex_ = idx;
  // A slot's clock starts again with its new agent, which counts as having stepped with its half.
  if (slotHeld.size() < static_cast<std::size_t>(crowdCapacity)) {
    slotHeld.resize(crowdCapacity, 0);
    slotTick.resize(crowdCapacity, 0);
    slotCall.resize(crowdCapacity, 0);
  }
  slotHeld[idx] = 0;
  slotTick[idx] = halfTicks[idx & 1];
  a.destinationDirty_ = a.hasDestination_;
  a.lastFullRequest_ = -1e30;
  return true;
}

void NavigationWorld::Impl::pushParams(NavMeshAgent& a, float maxSpeed) {
  dtCrowdAgentParams p = paramsFor(a, maxSpeed);
  crowd->updateAgentParameters(a.crowdIndex_, &p);
}

void NavigationWorld::Impl::step(float dt) {
  if (tornDown) return;
  if (!mesh) {
    if (agents.empty() || triedLazyBuild) return;
    triedLazyBuild = true;
    if (!buildNow()) return;
  }
  int inCrowd = 0;
  for (std::size_t i = 0; i < agents.size(); ++i) {
    NavMeshAgent& a = *agents[i];
    // A switch of avoidance moves the agent between the crowd and the walkers, where it stands.
    if ((a.avoidance && a.walkerIndex_ >= 0) || (!a.avoidance && a.crowdIndex_ >= 0)) a.teleported_ = true;
    if (a.teleported_) place(a);
    inCrowd += a.crowdIndex_ >= 0;
  }
  if (!(dt > 0)) return;  // paused: nothing moves, velocities are kept for the resume

  const double now = Time::timeAsDouble();
  ++stamp;
  const std::size_t wanted = std::bit_ceil(agents.size() * 2 + 16);
  if (targets.size() < wanted) targets.assign(wanted, Target{});
  // A crowd left empty (every agent walks alone) has nothing to step; its passes over the agents
  // would only read each one. It starts afresh when agents join it again.
  if (crowd && inCrowd > 0) {
    stepCrowd(dt, now);
  } else {
    crowdSplit = false;
    crowdHeldDt[0] = crowdHeldDt[1] = 0;
  }
  stepWalkers(dt);
}

void NavigationWorld::Impl::stepCrowd(float dt, double now) {
  int members = 0;
  for (const NavMeshAgent* a : agents) members += a->crowdIndex_ >= 0;
  for (float& h : slotHeld) h += dt;
  crowdHeldDt[0] += dt;
  crowdHeldDt[1] += dt;
  // A large crowd steps its two halves (by slot parity) on alternate frames, each over the time
  // since its own last step, so every frame carries about half the crowd's work instead of all of
  // it every other frame. The half that waits stays in the crowd, placed where it has got to, so
  // the stepping half still steers round it and pushes off it.
  int half = -1;
  float crowdDt = dt;
  if (members > everyFrameCrowd) {
    crowdParity ^= 1;
    half = crowdParity;
    crowdDt = crowdHeldDt[half];
    crowdHeldDt[half] = 0;
    ++halfTicks[half];
  } else {
    // Every frame for all, from where each agent's object stands: a crowd that has just shrunk
    // carries its waiting agents on to there first (else they would halt for a frame), and every
    // agent shortcuts its corridor on every step again.
    if (crowdSplit) {
      for (NavMeshAgent* a : agents) {
        if (a->crowdIndex_ < 0) continue;
        dtCrowdAgent* ag = crowd->getEditableAgent(a->crowdIndex_);
        ag->params.updateFlags |= DT_CROWD_OPTIMIZE_VIS;
        const float extra = slotHeld[a->crowdIndex_] - dt;
        if (extra > 0 && ag->state == DT_CROWDAGENT_STATE_WALKING) dtVmad(ag->npos, ag->npos, ag->vel, extra);
      }
    }
    crowdHeldDt[0] = crowdHeldDt[1] = 0;
  }
  crowdSplit = half >= 0;
  // Which update each agent of a large crowd's stepping half joins: the first for those that
  // stepped at the half's last turn, the second for those that waited through it. An agent far
  // from its destination (one that samples no velocities) steps on every other turn of its half
  // only: 15 times a second, which nobody sees at that distance, against the near ones' 30.
  // Far agents alternate by a bit of their slot so that each turn carries half of them.
  float farDt = 0;
  bool anyFar = false;
  for (NavMeshAgent* a : agents) {
    const int slot = a->crowdIndex_;
    if (slot < 0) continue;
    unsigned char call = 1;
    if (half >= 0) {
      if ((slot & 1) != half) {
        call = 0;
      } else if (slotTick[slot] + 1 != halfTicks[half]) {
        call = 2;
      } else if (!a->sampling_ && ((slot >> 1) & 1) != (halfTicks[half] & 1)) {
        call = 0;
      }
    }
    slotCall[slot] = call;
    if (call == 2) {
      anyFar = true;
      farDt = std::max(farDt, slotHeld[slot]);
    }
  }
  for (NavMeshAgent* a : agents) {
    if (a->crowdIndex_ < 0 || slotCall[a->crowdIndex_] == 0) continue;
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
    const dtCrowdAgent* ag = crowd->getAgent(a->crowdIndex_);
    const Vector3 goal = a->resolvedValid_ ? a->resolved_ : a->destination_;
    const float dx = goal.x - ag->npos[0], dz = goal.z - ag->npos[2];
    // A standing agent (speed 0) has no velocity to choose; the crowd still pushes it aside.
    const bool sampling = speed > 0 && dx * dx + dz * dz <= kAvoidanceReach * kAvoidanceReach;
    if (speed != a->appliedSpeed_ || sampling != a->sampling_) {
      a->appliedSpeed_ = speed;
      a->sampling_ = sampling;
      pushParams(*a, speed);
    }
  }
  // In a large crowd each agent shortcuts its corridor over what it can see on every other step
  // of its own: the path is the same, the shortcut comes a step later.
  if (half >= 0)
    for (NavMeshAgent* a : agents)
      if (a->crowdIndex_ >= 0 && slotCall[a->crowdIndex_] != 0)
        crowd->getEditableAgent(a->crowdIndex_)->params.updateFlags ^= DT_CROWD_OPTIMIZE_VIS;
  if (half < 0) {
    crowd->update(crowdDt, nullptr);
    for (NavMeshAgent* a : agents) {
      if (a->crowdIndex_ < 0) continue;
      slotHeld[a->crowdIndex_] = 0;
      refinePartialEnd(*a);
      turnAndWrite(*a, dt);
    }
    return;
  }
  updatePart(1, crowdDt, dt, half);
  if (anyFar) updatePart(2, farDt, dt, half);
  // The agents that waited this frame go on along their velocities from where they last stepped.
  for (NavMeshAgent* a : agents) {
    const int slot = a->crowdIndex_;
    if (slot < 0 || slotCall[slot] != 0) continue;
    const dtCrowdAgent* ag = crowd->getAgent(slot);
    if (ag->state != DT_CROWDAGENT_STATE_WALKING) continue;
    const Vector3 vel(ag->vel[0], ag->vel[1], ag->vel[2]);
    applyMotion(*a, Vector3(ag->npos[0], ag->npos[1], ag->npos[2]) + vel * slotHeld[slot], vel, dt);
  }
}

void NavigationWorld::Impl::updatePart(unsigned char call, float stepDt, float frameDt, int half) {
  // The crowd skips every agent that is not walking but still counts it as a neighbour, so for
  // the update each agent outside this part is marked so and moved on along its velocity to where
  // it has got to; afterwards its own place and state come back.
  waiting.clear();
  for (NavMeshAgent* a : agents) {
    const int slot = a->crowdIndex_;
    if (slot < 0 || slotCall[slot] == call) continue;
    dtCrowdAgent* ag = crowd->getEditableAgent(slot);
    if (ag->state != DT_CROWDAGENT_STATE_WALKING) continue;
    waiting.push_back({a, {ag->npos[0], ag->npos[1], ag->npos[2]}});
    dtVmad(ag->npos, ag->npos, ag->vel, slotHeld[slot]);
    ag->state = DT_CROWDAGENT_STATE_INVALID;
  }
  crowd->update(stepDt, nullptr);
  for (const Waiting& w : waiting) {
    dtCrowdAgent* ag = crowd->getEditableAgent(w.agent->crowdIndex_);
    dtVcopy(ag->npos, w.pos);
    ag->state = DT_CROWDAGENT_STATE_WALKING;
  }
  for (NavMeshAgent* a : agents) {
    const int slot = a->crowdIndex_;
    if (slot < 0 || slotCall[slot] != call) continue;
    slotHeld[slot] = 0;
    slotTick[slot] = halfTicks[half];
    refinePartialEnd(*a);
    turnAndWrite(*a, frameDt);
  }
}

}  // namespace tri
