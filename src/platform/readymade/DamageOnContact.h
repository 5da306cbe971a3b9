#pragma once
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace tri {

// A hazard (spikes, fire, a falling rock): whatever enters its trigger or collides with its solid
// collider takes `damage` through the health controller of the touched object or its nearest ancestor
// that has one. Its own object is the record's source.
class DamageOnContact : public Behaviour {
 public:
  float damage = 10;  // health points per touch

  static void describe(Describe<DamageOnContact>& d);

  void OnTriggerEnter(Collider& other) override;
  void OnCollisionEnter(const Collision& collision) override;

 private:
  void hurt(GameObject& target, const Vector3& point);
};

}  // namespace tri
