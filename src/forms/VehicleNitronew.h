#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/physics/Rigidbody.h"
#include "platform/present/AudioSource.h"
#include "platform/present/Camera.h"
#include "platform/present/ParticleSystem.h"

namespace tri {

// Nitro boost of a vehicle: entering a volume tagged "nitro" switches a boost on that pushes the
// vehicle along the world's forward axis and widens a camera's view, until 5 seconds after the
// vehicle leaves such a volume.
class VehicleNitronew : public Behaviour {
 public:
  enum class Mode { Acceleration = 0, Impulse = 1 };

  Mode mode = Mode::Acceleration;
  float value = 10;        // boost acceleration, m/s²
  float maxVelocity = 50;  // no boost at or above this speed, m/s
  float startLook = 60;    // field of view outside the boost, degrees
  float EndLook = 75;      // field of view the boost widens toward, degrees
  Handle<Camera> mainCamera;
  // Optional: the whoosh played as the vehicle enters a nitro volume.
  Handle<AudioSource> nitroSound;
  // Optional: the jet behind the vehicle, a looping system that burns while the boost is on (it
  // restarts with a burst on each entry). A volume's own particle system, if it has one, glows as
  // the vehicle enters it.
  Handle<ParticleSystem> nitroEffect;

  // The nitro boost is on. Process-wide, so every nitro vehicle boosts while it is set; survives
  // scene loads.
  static inline bool NitroClicked = false;

 private:
  Handle<Rigidbody> m_rigidbody;

 public:
  static void describe(Describe<VehicleNitronew>& d);

  void Start() override;
  void OnEnable() override;
  void FixedUpdate() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  void ambientintensity();

 private:
  bool checkScene(std::string& error);
};

}  // namespace tri
