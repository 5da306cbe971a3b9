#pragma once
#include <cstdint>
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"

namespace tri {

class AudioClip;
class ParticleSystem;
class ControlSwitchScript;

// An enemy's gun. Within 50 units of the player's active form it turns toward the form's aim
// point and fires once a second while its muzzle ray meets the player; silent once the mission
// has reached its outcome.
class gunHandlerScriptEnemys : public Behaviour {
 public:
  static constexpr float kRayLength = 50;
  static constexpr float kShotInterval = 1;
  static constexpr float kLaunchForce = 2800;

  bool LookAt = true;
  bool LookAtLimit = true;
  std::shared_ptr<const AudioClip> fire;

 private:
  std::int32_t radiusYouWant = 50;

 public:
  float bulletSpeed = 10;
  TemplateRef bullet;

 private:
  float range = 100;
  float damage = 2;

 public:
  float fireRate = 15;  // not used: the interval is fixed
  float imatForce = 30;
  Handle<GameObject> BulletPosition;
  Handle<ParticleSystem> muzzleFlash;
  Handle<GameObject> impactEffect;

 private:
  float nextimeFire = 0;
  Handle<ControlSwitchScript> MyControl;

 public:
  static void describe(Describe<gunHandlerScriptEnemys>& d);
  void Start() override;
  void Update() override;
  void FireButtonClickDown();

 private:
  void Shoot();
  bool checkScene(std::string& error);
};

}  // namespace tri
