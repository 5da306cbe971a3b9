/*
 * Keeps what callers ask of the agent as plain state and hands path and placement questions to the
 * scene's NavigationWorld. Setters only raise or clear flags, so a new destination takes effect
 * when the world next reads them. Enabling joins the world and listens to the transform; disabling
 * undoes both.
 */
#include "platform/nav/NavMeshAgent.h"

#include <limits>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavigationWorld.h"

namespace tri {

NavMeshAgent::NavMeshAgent() = default;

NavMeshAgent::~NavMeshAgent() {
  // world_ stays set after OnDisable, so remove() must accept an agent that has already left.
  if (world_) world_->remove(*this);
  if (listening_) transform().removeListener(this);
}

void NavMeshAgent::setDestination(const Vector3& target) {
  // The comparison is exact: any tiny shift marks the destination dirty again, and after
  // resetPath() even the same point counts as new.
  if (hasDestination_ && target == destination_) return;
  destination_ = target;
  hasDestination_ = true;
  destinationDirty_ = true;
}

Vector3 NavMeshAgent::destination() const {
  // While a new request is dirty, resolved_ still belongs to the previous one.
  if (hasDestination_ && resolvedValid_ && !destinationDirty_) return resolved_;
  if (hasDestination_) return destination_;
  return transform().position();
}

void NavMeshAgent::resetPath() {
  hasDestination_ = false;
  destinationDirty_ = false;
  resolvedValid_ = false;
}

float NavMeshAgent::remainingDistance() const {
  if (world_) return world_->remainingDistance(*this);
  return hasDestination_ ? std::numeric_limits<float>::infinity() : 0.0f;
}

bool NavMeshAgent::warp(const Vector3& position) { return world_ && world_->warp(*this, position); }

void NavMeshAgent::OnEnable() {
  if (!listening_) {
    transform().addListener(this);
    listening_ = true;
  }
  world_ = &scene().system<NavigationWorld>();
  world_->add(*this);
}

void NavMeshAgent::OnDisable() {
  if (world_) world_->remove(*this);
  if (listening_) {
    transform().removeListener(this);
    listening_ = false;
  }
}

void NavMeshAgent::transformChanged(Transform&) { teleported_ = true; }

void NavMeshAgent::describe(Describe<NavMeshAgent>& d) {
  d.field("speed", &NavMeshAgent::speed)
      .field("acceleration", &NavMeshAgent::acceleration)
      .field("angularSpeed", &NavMeshAgent::angularSpeed)
      .field("stoppingDistance", &NavMeshAgent::stoppingDistance)
      .field("radius", &NavMeshAgent::radius)
      .field("height", &NavMeshAgent::height)
      .field("avoidance", &NavMeshAgent::avoidance);
}

}  // namespace tri
