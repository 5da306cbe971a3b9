#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"

namespace tri {

enum class PathLoop { Once, Loop, PingPong };

// Drives its object along a list of waypoints at a steady speed in game time (traffic on a road).
// It heads for the first waypoint from wherever it starts. Waypoints that have been removed are
// skipped. It can be paused without a time limit (it stays until resume()) or for some seconds.
class PathMover : public Behaviour {
 public:
  std::vector<Handle<Transform>> waypoints;  // in driving order
  float speed = 5;                           // metres per second of game time; <= 0 stands still
  PathLoop loopType = PathLoop::Loop;        // after the last waypoint: stop, start over, or drive back
  bool faceDirection = true;                 // turn the object's +z along the way it moves

  static void describe(Describe<PathMover>& d);

  // Halts until resume(), however long that takes.
  void pause();
  // Halts for `seconds` of game time (> 0), then drives on by itself; resume() ends it earlier.
  void pauseFor(float seconds);
  void resume();
  bool isPaused() const { return paused_; }
  // Once-paths only: the last waypoint has been reached.
  bool finished() const { return finished_; }
  // Index in `waypoints` of the waypoint it is heading for.
  int currentWaypoint() const { return index_; }

  void Update() override;

 private:
  bool advance();  // to the next waypoint; false when the path has ended
  int index_ = 0;
  int step_ = 1;
  bool paused_ = false;
  float pauseLeft_ = -1;  // < 0: no time limit
  bool finished_ = false;
};

}  // namespace tri
