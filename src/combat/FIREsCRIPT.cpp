/*
 * Fires a rate-limited ray from the view object and shows where it lands. FireButtonClickDown
 * checks the game clock and passes allowed presses to Shoot, which plays the flash, casts the ray
 * and places a short-lived effect. The clock is checked only in the first, and Shoot is registered
 * as an operation too, so calling it by name skips the limit.
 */
#include "combat/FIREsCRIPT.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"

namespace tri {

namespace {
constexpr float kImpactLifetime = 2.0f;
}

void FIREsCRIPT::describe(Describe<FIREsCRIPT>& d) {
  d.field("damage", &FIREsCRIPT::damage)
      .field("range", &FIREsCRIPT::range)
      .field("fireRate", &FIREsCRIPT::fireRate)
      .field("imatForce", &FIREsCRIPT::imatForce)
      .field("fpsCame", &FIREsCRIPT::fpsCame)
      .field("muzzleFlash", &FIREsCRIPT::muzzleFlash)
      .field("impactEffect", &FIREsCRIPT::impactEffect)
      .call("FireButtonClickDown", &FIREsCRIPT::FireButtonClickDown)
      .call("Shoot", &FIREsCRIPT::Shoot)
      .validate(&FIREsCRIPT::checkScene);
}

// A rate of 0 divides by zero into an infinite wait (the gun fires once and never again); a
// negative one lets every press fire.
bool FIREsCRIPT::checkScene(std::string& error) {
  // Written as a negated comparison so that NaN, which fails every comparison, is refused as well.
  if (!(fireRate > 0) || !std::isfinite(fireRate)) {
    error = "field 'fireRate': must be greater than 0 (shots per second), is " + std::to_string(fireRate);
    return false;
  }
  return true;
}

void FIREsCRIPT::FireButtonClickDown() {
  if (Time::time() >= nextimeFire) {
    // At 15 shots per second the next shot is allowed about 0.067 seconds later; presses before
    // that are dropped, not queued.
    nextimeFire = Time::time() + 1.0f / fireRate;
    Shoot();
  }
}

void FIREsCRIPT::Shoot() {
  muzzleFlash->play();
  const Transform& view = fpsCame->transform();
  auto hit = Physics::raycast(view.position(), view.forward(), range);
  if (!hit) return;
  Debug::log(hit->object().name());
  // The effect is turned to face out of the surface along the hit normal.
  GameObject& effect = scene().instantiate(impactEffect, hit->point, math::lookRotation(hit->normal));
  scene().destroy(effect, kImpactLifetime);
}

}  // namespace tri
