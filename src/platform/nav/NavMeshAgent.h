#pragma once
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"

namespace tri {

class NavigationWorld;

// Moves its object along the scene's navigation mesh toward a destination, steering around
// obstacles and, with avoidance on, around other agents. The agent owns its object's position (its feet, on the mesh)
// and turns the object about world up toward where it is going; a transform moved by anything else is taken as a
// teleport and the agent continues from there. Nothing moves while time is paused. The mesh is built when the scene
// loads from its walkable static box colliders (see Collider).
class NavMeshAgent : public Behaviour, private TransformListener {
 public:
  NavMeshAgent();
  ~NavMeshAgent() override;

  float speed = 3.5f;             // top speed, metres per second; >= 0 (0 stands still)
  float acceleration = 8.0f;      // metres per second squared; how fast velocity follows the path
  float angularSpeed = 120.0f;    // degrees per second the object turns toward its velocity
  float stoppingDistance = 0.0f;  // metres of path left at which the agent brakes to a stop
  float radius = 0.5f;            // metres; how far it keeps from other agents
  float height = 2.0f;            // metres
  // Steer around other agents that have it on. An agent without it follows its path alone (it may
  // pass through other agents) at a fraction of the cost, and agents without it heading for the
  // same place (the same mesh polygon) share one path search toward it. May change at any time.
  bool avoidance = true;

  // Heads for `target` (world position). A point off the mesh is replaced by the nearest point on
  // it; when that is not reachable the agent goes as near as the mesh allows. Setting the same
  // point every frame costs nothing more than setting it once.
  void setDestination(const Vector3& target);
  // Where the agent is heading: the point on the mesh chosen for the last setDestination (the
  // requested point until it is resolved, and the agent's own position when it has none).
  Vector3 destination() const;
  bool hasDestination() const { return hasDestination_; }
  // Forgets the destination; the agent brakes and stays where it is.
  void resetPath();

  // Current velocity, metres per second (zero when paused, stopped, off the mesh or idle).
  Vector3 velocity() const { return velocity_; }
  // Metres of path still ahead, measured along the path's corners from the agent to where it
  // ends; 0 without a destination, infinity while the agent is off the mesh with a destination.
  float remainingDistance() const;
  // False when the agent could not be placed on the mesh (no mesh, or too far from it); it then
  // stays where it is until it is warped or teleported near the mesh.
  bool isOnNavMesh() const { return onMesh_; }

  // A stopped agent brakes and keeps its destination; clearing the flag moves it on.
  bool isStopped() const { return stopped_; }
  void setStopped(bool stopped) { stopped_ = stopped; }
  // Moves the agent (and its object) to the nearest point on the mesh to `position` at once,
  // keeping its destination. False, and the agent is left where it was, when no mesh is near.
  bool warp(const Vector3& position);

  void OnEnable() override;
  void OnDisable() override;

  static void describe(Describe<NavMeshAgent>& d);

 private:
  friend class NavigationWorld;
  void transformChanged(Transform& t) override;

  NavigationWorld* world_ = nullptr;
  bool listening_ = false;
  int slot_ = -1;         // index in the world's agent list
  int crowdIndex_ = -1;   // index in the crowd; -1 while not on the mesh or without avoidance
  int walkerIndex_ = -1;  // index among the agents without avoidance; -1 while not on the mesh
  bool onMesh_ = false;
  bool teleported_ = false;
  bool warnedOffMesh_ = false;
  bool stopped_ = false;
  bool hasDestination_ = false;
  bool destinationDirty_ = false;
  Vector3 destination_{0, 0, 0};  // as requested
  Vector3 resolved_{0, 0, 0};     // on the mesh
  bool resolvedValid_ = false;
  Vector3 velocity_{0, 0, 0};
  double lastFullRequest_ = -1e30;  // game time of the last full path search
  // What the crowd was last told, to push parameter changes only when something changed.
  float appliedSpeed_ = -1, appliedAcceleration_ = -1, appliedRadius_ = -1, appliedHeight_ = -1;
  bool sampling_ = true;  // the crowd samples velocities around its neighbours (near its destination)
};

}  // namespace tri
