#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"

namespace tri {

class NavMeshAgent;
class ControlSwitchScript;
class Animator;

// Sends an enemy after the player's active form on the navigation mesh. A walking robot stands,
// walks or runs by distance (with the matching animation); a vehicle creeps off the mark and takes
// its full speed once under way with a long path ahead.
class policeChaseTargetScript : public Behaviour {
 public:
  static constexpr float kIdleBelow = 10;
  static constexpr float kRunAbove = 15;
  static constexpr float kWalkSpeed = 3;
  static constexpr float kRunSpeed = 10;
  static constexpr float kSlowSpeed = 5;
  static constexpr float kSlowSquaredVelocity = 20;
  static constexpr float kFullSpeedPathLeft = 20;
  // The player's position is handed on again once it has moved more than this fraction of the
  // distance to it: far off, a metre or two of it does not change the way there.
  static constexpr float kRetargetFraction = 0.02f;

  Handle<GameObject> ObjectOfRotation;
  bool Robo = false;

 private:
  Handle<NavMeshAgent> nav;

 public:
  float speed = 10;

 private:
  Handle<ControlSwitchScript> MyControl;
  Handle<Animator> animator_;  // the object's first Animator, looked up again once it is gone
  Vector3 chased_{0, 0, 0};    // the player's position as last handed to the agent

 public:
  static void describe(Describe<policeChaseTargetScript>& d);
  void Start() override;
  void Update() override;
  void CallFire();

 private:
  bool checkScene(std::string& error);
};

}  // namespace tri
