/*
 * Moves an object along its waypoints by spending a distance budget, speed times frame time, each
 * Update. The budget carries over corners, and advance() picks the next index by loop type or
 * reports the end of the path, which sets a lasting finished flag. Pausing is checked first and
 * spends no budget.
 */
#include "platform/readymade/PathMover.h"

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace tri {

void PathMover::describe(Describe<PathMover>& d) {
  d.field("waypoints", &PathMover::waypoints)
      .field("speed", &PathMover::speed)
      .field("loopType", &PathMover::loopType,
             {{"Once", PathLoop::Once}, {"Loop", PathLoop::Loop}, {"PingPong", PathLoop::PingPong}})
      .field("faceDirection", &PathMover::faceDirection)
      .call("pause", static_cast<void (PathMover::*)()>(&PathMover::pause))
      .call("pauseFor", &PathMover::pauseFor)
      .call("resume", &PathMover::resume);
}

void PathMover::pause() {
  paused_ = true;
  pauseLeft_ = -1;
}

void PathMover::pauseFor(float seconds) {
  // Zero, negative and NaN durations are ignored and leave a running pause as it was.
  if (!(seconds > 0)) return;
  paused_ = true;
  pauseLeft_ = seconds;
}

void PathMover::resume() {
  paused_ = false;
  pauseLeft_ = -1;
}

bool PathMover::advance() {
  int n = static_cast<int>(waypoints.size());
  // A lone waypoint on a looping path stays the goal, so the object keeps following it if it
  // moves. Without this branch PingPong would step to index -1.
  if (n <= 1) {
    if (loopType == PathLoop::Once) return false;
    index_ = 0;
    return true;
  }
  switch (loopType) {
    case PathLoop::Once:
      if (index_ + 1 >= n) return false;
      ++index_;
      return true;
    case PathLoop::Loop:
      index_ = (index_ + 1) % n;
      return true;
    case PathLoop::PingPong:
      // The step flips before it would leave the list: three waypoints are visited as 0, 1, 2, 1,
      // 0, 1.
      if (index_ + step_ < 0 || index_ + step_ >= n) step_ = -step_;
      index_ += step_;
      return true;
  }
  return false;
}

void PathMover::Update() {
  float dt = Time::deltaTime();
  if (paused_) {
    if (pauseLeft_ < 0) return;
    pauseLeft_ -= dt;
    if (pauseLeft_ > 0) return;
    // The frame that ends the pause does not move; driving starts again in the next Update.
    resume();
    return;
  }
  int n = static_cast<int>(waypoints.size());
  if (finished_ || n == 0 || !(speed > 0) || dt <= 0) return;
  // The list may have become shorter since the index was set.
  if (index_ >= n) index_ = 0;
  Transform& self = transform();
  Vector3 pos = self.position();
  Vector3 heading(0);
  float budget = speed * dt;
  // Bounded so that waypoints piled on one spot, or all removed, cannot spin the loop forever.
  for (int guard = 0; budget > 0 && guard < 2 * n + 2; ++guard) {
    Transform* wp = waypoints[static_cast<std::size_t>(index_)].get();
    if (!wp) {
      if (!advance()) {
        finished_ = true;
        break;
      }
      continue;
    }
    Vector3 to = wp->position() - pos;
    float d = glm::length(to);
    if (d > budget) {
      heading = to / d;
      pos += heading * budget;
      budget = 0;
      break;
    }
    if (d > 1e-6f) heading = to / d;
    pos = wp->position();
    // With 0.5 m to spend and a waypoint 0.2 m away, 0.3 m is left for the next leg.
    budget -= d;
    if (!advance()) {
      finished_ = true;
      break;
    }
  }
  // The heading is either zero or of unit length, so 0.5 just tells whether there is a direction
  // to face.
  if (faceDirection && glm::length(heading) > 0.5f)
    self.setPositionAndRotation(pos, math::lookRotation(heading));
  else
    self.setPosition(pos);
}

}  // namespace tri
