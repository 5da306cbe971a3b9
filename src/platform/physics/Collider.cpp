/*
 * Ties a collider component to the physics world through its ColliderData. Enabling it hands the
 * data to the scene's PhysicsWorld and starts listening to the transform; disabling undoes both.
 * In between, transform changes are passed on to that world, and refresh() queues the shape for
 * placing and syncs at once. The describe functions list the fields of each shape for reflection.
 */
#include "platform/physics/Collider.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/Rigidbody.h"

namespace tri {

using physics_detail::ColliderData;

Collider::Collider() : data_(physics_detail::makeColliderData(*this)) {}

Collider::~Collider() {
  if (data_->world) data_->world->removeCollider(*data_);
  if (data_->listening) transform().removeListener(this);
  // The data is handed over rather than destroyed with the component, and only after it has left
  // the world and the listener is gone.
  physics_detail::keepColliderData(std::move(data_));
}

Ptr<Rigidbody> Collider::attachedRigidbody() const {
  const ColliderData& d = *data_;
  // The recorded body answers only while no placement or pose change is pending; otherwise the
  // walk below starts at this object and takes the first enabled Rigidbody going up.
  if (d.world && d.placed && !d.needsPlace && !d.poseDirty) return d.body ? &d.body->owner : nullptr;
  for (const Transform* t = &transform(); t; t = t->parent())
    for (const auto& c : t->gameObject().components())
      if (auto* r = dynamic_cast<Rigidbody*>(c.get()); r && r->isActiveAndEnabled()) return r;
  return nullptr;
}

GameObject& Collider::hitObject() const {
  Ptr<Rigidbody> r = attachedRigidbody();
  return r ? r->gameObject() : gameObject();
}

void Collider::refresh() {
  if (!data_->world) return;
  data_->needsPlace = true;
  data_->world->queue(*data_);
  data_->world->sync();
}

void Collider::OnEnable() {
  // Enabling twice in a row changes nothing, so the data and the listener are not added a second
  // time.
  if (data_->world) return;
  scene().system<PhysicsWorld>().impl().addCollider(*data_);
  transform().addListener(this);
  data_->listening = true;
}

void Collider::OnDisable() {
  if (data_->listening) transform().removeListener(this);
  data_->listening = false;
  if (data_->world) data_->world->removeCollider(*data_);
}

void Collider::transformChanged(Transform&) {
  if (data_->world) data_->world->colliderMoved(*data_);
}

void Collider::describe(Describe<Collider>& d) {
  d.field("center", &Collider::center).field("isTrigger", &Collider::isTrigger).field("walkable", &Collider::walkable);
}

void BoxCollider::describe(Describe<BoxCollider>& d) { d.field("size", &BoxCollider::size); }

void SphereCollider::describe(Describe<SphereCollider>& d) { d.field("radius", &SphereCollider::radius); }

bool CapsuleCollider::checkDirection(std::string& error) {
  if (direction >= 0 && direction <= 2) return true;
  error = "field 'direction' is " + std::to_string(direction) + "; use 0 (x), 1 (y) or 2 (z)";
  return false;
}

void CapsuleCollider::describe(Describe<CapsuleCollider>& d) {
  d.field("radius", &CapsuleCollider::radius)
      .field("height", &CapsuleCollider::height)
      .field("direction", &CapsuleCollider::direction)
      .validate(&CapsuleCollider::checkDirection);
}

}  // namespace tri
