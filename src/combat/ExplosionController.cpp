#include "combat/ExplosionController.h"

#include "platform/physics/Rigidbody.h"

namespace tri {

namespace {

// The push scales with each part's mass, so every part gets the same change of speed.
constexpr float kForcePerKilogram = 15;
constexpr float kRadius = 20;
constexpr float kUpwardsModifier = 20;

}  // namespace

void ExplosionController::describe(Describe<ExplosionController>& d) {
  d.field("partsToDeactive", &ExplosionController::partsToDeactive)
      .field("partsToExplode", &ExplosionController::partsToExplode)
      .field("particle", &ExplosionController::particle)
      .call("Explode", &ExplosionController::Explode)
      .validate(&ExplosionController::checkScene);
}

// A part without a body would stop the explosion half-way, leaving the rest of the object whole.
bool ExplosionController::checkScene(std::string& error) {
  if (!particle) {
    error = "field 'particle': is not set; the explosion shows it";
    return false;
  }
  for (std::size_t i = 0; i < partsToExplode.size(); ++i) {
    const auto& part = partsToExplode[i];
    if (!part || !part->getComponent<Rigidbody>()) {
      error = "field 'partsToExplode': entry " + std::to_string(i) + (part ? " ('" + part->path() + "')" : "") +
              " needs a Rigidbody to be thrown";
      return false;
    }
  }
  return true;
}

void ExplosionController::Explode() {
  particle->transform().setParent(nullptr, true);
  particle->setActive(true);
  const Vector3 centre = transform().position();
  for (auto& part : partsToExplode) {
    part->transform().setParent(nullptr, true);
    auto body = part->getComponent<Rigidbody>();
    body->addExplosionForce(body->mass * kForcePerKilogram, centre, kRadius, kUpwardsModifier, ForceMode::Impulse);
  }
  for (auto& part : partsToDeactive) part->setActive(false);
}

}  // namespace tri
