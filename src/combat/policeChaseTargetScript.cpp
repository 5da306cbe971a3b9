/*
 * Each frame the active form's position is read through ControlSwitchScript and passed to the
 * NavMeshAgent when it has moved far enough. The distance or the agent's own velocity then sets
 * the agent's speed. Start fetches both the switcher and the agent, so it has to run before
 * Update. With no active form Update leaves everything as it was.
 */
#include "combat/policeChaseTargetScript.h"

#include <cmath>

#include "forms/ControlSwitchScript.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/present/Animator.h"

namespace tri {

void policeChaseTargetScript::describe(Describe<policeChaseTargetScript>& d) {
  d.field("ObjectOfRotation", &policeChaseTargetScript::ObjectOfRotation)
      .field("Robo", &policeChaseTargetScript::Robo)
      .field("speed", &policeChaseTargetScript::speed)
      .validate(&policeChaseTargetScript::checkScene)
      .call("CallFire", &policeChaseTargetScript::CallFire);
}

bool policeChaseTargetScript::checkScene(std::string& error) {
  if (!getComponent<NavMeshAgent>()) {
    error = "a chasing enemy needs a NavMeshAgent on its own object";
    return false;
  }
  // Only the robot branch of Update touches ObjectOfRotation and the Animator, so a vehicle may
  // lack both.
  if (Robo && !ObjectOfRotation) {
    error = "field 'ObjectOfRotation': is not set (a walking robot turns it toward the player)";
    return false;
  }
  if (Robo) {
    auto animator = getComponent<Animator>();
    bool params = animator && animator->controller;
    for (const char* p : {"Idle", "Walk", "Run"}) params = params && animator->controller->parameterIndex(p) >= 0;
    if (!params) {
      error = "field 'Robo': is on, but the enemy has no Animator with the parameters \"Idle\", \"Walk\" and \"Run\"";
      return false;
    }
  }
  return true;
}

void policeChaseTargetScript::Start() {
  MyControl = scene().findFirst<ControlSwitchScript>();
  nav = getComponent<NavMeshAgent>();
}

void policeChaseTargetScript::Update() {
  GameObject* player = MyControl->PlayerActive.get();
  if (!player) return;
  const Vector3 target = player->transform().position();
  const Vector3 toTarget = target - transform().position();
  const Vector3 moved = target - chased_;
  // Both sides are squared, which saves the roots: at distance 100 reach is 0.0004 * 10000 = 4, so
  // the player must move more than 2 units; at distance 10, more than 0.2.
  const float reach = kRetargetFraction * kRetargetFraction * glm::dot(toTarget, toTarget);
  if (!nav->hasDestination() || glm::dot(moved, moved) > reach) {
    nav->setDestination(target);
    chased_ = target;
  }
  if (Robo) {
    ObjectOfRotation->transform().lookAt(target);
    const float d = std::sqrt(glm::dot(toTarget, toTarget));
    if (!animator_) animator_ = getComponent<Animator>();
    Animator& animator = *animator_;
    if (d < kIdleBelow) {
      nav->speed = 0;
      animator.setBool("Idle", true);
      animator.setBool("Run", false);
      animator.setBool("Walk", false);
    } else if (d > kIdleBelow && d <= kRunAbove) {
      nav->speed = kWalkSpeed;
      animator.setBool("Idle", false);
      animator.setBool("Run", false);
      animator.setBool("Walk", true);
    } else if (d > kRunAbove) {
      nav->speed = kRunSpeed;
      animator.setBool("Idle", false);
      animator.setBool("Walk", false);
      animator.setBool("Run", true);
    }
  } else {
    // The limit of 20 is squared, about 4.47 units per second. The creeping speed of 5 squares to
    // 25, so a vehicle at that speed can pass the limit and qualify for full speed.
    const Vector3 v = nav->velocity();
    // The path is walked only when its length can change the speed.
    if (glm::dot(v, v) <= kSlowSquaredVelocity)
      nav->speed = kSlowSpeed;
    else if (nav->speed != speed && nav->remainingDistance() > kFullSpeedPathLeft)
      nav->speed = speed;
  }
}

void policeChaseTargetScript::CallFire() {
  // Update here and in the enemy guns returns early while this is null, so pursuit and fire pause
  // until a form is set again.
  MyControl->PlayerActive = nullptr;
  gameObject().setActive(false);
}

}  // namespace tri
