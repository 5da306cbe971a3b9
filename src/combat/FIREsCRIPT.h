#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/present/ParticleSystem.h"

namespace tri {

// A simple ray gun: on the fire button, at most `fireRate` shots a second, each a muzzle flash, a
// ray from the view object and an impact effect where the ray meets something.
class FIREsCRIPT : public Behaviour {
 public:
  float damage = 10;     // kept for the scenes; no shot reads it
  float range = 100;     // metres
  float fireRate = 15;   // shots per second; > 0 (a scene with less is refused)
  float imatForce = 30;  // kept for the scenes; no shot reads it
  Handle<GameObject> fpsCame;
  Handle<ParticleSystem> muzzleFlash;
  TemplateRef impactEffect;

 private:
  float nextimeFire = 0;  // game clock from which the next shot is allowed

 public:
  static void describe(Describe<FIREsCRIPT>& d);

  void FireButtonClickDown();

 private:
  void Shoot();
  bool checkScene(std::string& error);
};

}  // namespace tri
