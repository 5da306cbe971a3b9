/*
 * Turns trigger and collision events into a damage record for the health controller found from the
 * touched object upward.
 */
#include "platform/readymade/DamageOnContact.h"

#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/readymade/HealthController.h"

namespace tri {

void DamageOnContact::describe(Describe<DamageOnContact>& d) { d.field("damage", &DamageOnContact::damage); }

void DamageOnContact::hurt(GameObject& target, const Vector3& point) {
  auto health = target.getComponentInParent<HealthController>();
  // A disabled controller ends the attempt; no other one is looked for.
  if (!health || !health->isActiveAndEnabled()) return;
  DamageRecord record;
  record.damage = damage;
  record.point = point;
  Vector3 away = target.transform().position() - transform().position();
  // Coinciding positions give no direction, and normalizing a zero vector would divide by zero.
  if (glm::length(away) > 1e-6f) record.direction = glm::normalize(away);
  record.source = &gameObject();
  health->takeDamage(&record);
}

// This callback gets no contact point, so the collider's position stands in.
void DamageOnContact::OnTriggerEnter(Collider& other) { hurt(other.hitObject(), other.transform().position()); }

void DamageOnContact::OnCollisionEnter(const Collision& collision) {
  hurt(collision.gameObject(), collision.contact.point);
}

}  // namespace tri
