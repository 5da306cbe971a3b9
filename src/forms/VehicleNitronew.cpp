#include "forms/VehicleNitronew.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"

namespace tri {

namespace {

void logFlag() { Debug::log(std::string("NitroClicked") + (VehicleNitronew::NitroClicked ? "True" : "False")); }

}  // namespace

void VehicleNitronew::describe(Describe<VehicleNitronew>& d) {
  d.field("mode", &VehicleNitronew::mode,
          {{"Acceleration", VehicleNitronew::Mode::Acceleration}, {"Impulse", VehicleNitronew::Mode::Impulse}})
      .field("value", &VehicleNitronew::value)
      .field("maxVelocity", &VehicleNitronew::maxVelocity)
      .field("startLook", &VehicleNitronew::startLook)
      .field("EndLook", &VehicleNitronew::EndLook)
      .field("mainCamera", &VehicleNitronew::mainCamera)
      .field("nitroSound", &VehicleNitronew::nitroSound)
      .field("nitroEffect", &VehicleNitronew::nitroEffect)
      .call("ambientintensity", &VehicleNitronew::ambientintensity)
      .validate(&VehicleNitronew::checkScene);
}

// Every physics step reads both; without them the boost step would log an error fifty times a
// second instead of once at load.
bool VehicleNitronew::checkScene(std::string& error) {
  if (!mainCamera) {
    error = "field 'mainCamera': is not set; the boost widens its field of view";
    return false;
  }
  if (!gameObject().getComponent<Rigidbody>()) {
    error = "the vehicle's object needs a Rigidbody for the boost to push";
    return false;
  }
  // A jet that ends by itself would be lit again at every step of the boost.
  if (nitroEffect && !nitroEffect->loop) {
    error = "field 'nitroEffect': the jet must loop; it burns while the boost is on";
    return false;
  }
  return true;
}

void VehicleNitronew::Start() { NitroClicked = false; }

void VehicleNitronew::OnEnable() { m_rigidbody = gameObject().getComponent<Rigidbody>(); }

void VehicleNitronew::FixedUpdate() {
  if (mode != Mode::Acceleration) return;
  if (NitroClicked && glm::length(m_rigidbody->velocity()) < maxVelocity) {
    m_rigidbody->addForce(Vector3(0, 0, value), ForceMode::Acceleration);
    if (mainCamera->fieldOfView < EndLook) mainCamera->fieldOfView += 10.0f * Time::deltaTime();
  }
  if (!NitroClicked) mainCamera->fieldOfView = startLook;
  // The flag is shared, so a vehicle boosted without touching a volume burns too, and the jet goes
  // out with the boost, at the step that sees the flag cleared.
  if (nitroEffect && nitroEffect->isPlaying() != NitroClicked) {
    if (NitroClicked)
      nitroEffect->play();
    else
      nitroEffect->stop();
  }
}

void VehicleNitronew::OnTriggerEnter(Collider& other) {
  if (!other.gameObject().compareTag("nitro")) return;
  NitroClicked = true;
  logFlag();
  if (nitroSound && nitroSound->isActiveAndEnabled()) nitroSound->play();
  if (mode == Mode::Acceleration && nitroEffect) nitroEffect->play();
  if (Ptr<ParticleSystem> glow = other.gameObject().getComponent<ParticleSystem>()) glow->play();
}

void VehicleNitronew::OnTriggerExit(Collider& other) {
  if (!other.gameObject().compareTag("nitro")) return;
  invoke("ambientintensity", 5.0f);
  logFlag();
}

void VehicleNitronew::ambientintensity() { NitroClicked = false; }

}  // namespace tri
