#include "GameModules.h"
#include "combat/CameraShake.h"
#include "combat/ExplosionController.h"
#include "combat/FIREsCRIPT.h"
#include "combat/StoppringTraffic.h"
#include "combat/destroyBulletScript.h"
#include "combat/lamphitscript.h"
#include "combat/particlesScript.h"
#include "combat/prticlesScript.h"

namespace tri {
void registerCombatTypes() {
  TypeRegistry::add<StoppringTraffic, Behaviour>("StoppringTraffic");
  TypeRegistry::add<ExplosionController, Behaviour>("ExplosionController");
  TypeRegistry::add<FIREsCRIPT, Behaviour>("FIREsCRIPT");
  TypeRegistry::add<destroyBulletScript, Behaviour>("destroyBulletScript");
  TypeRegistry::add<lamphitscript, Behaviour>("lamphitscript");
  TypeRegistry::add<particlesScript, Behaviour>("particlesScript");
  TypeRegistry::add<prticlesScript, Behaviour>("prticlesScript");
  TypeRegistry::add<CameraShake, Behaviour>("CameraShake");
}
}  // namespace tri
