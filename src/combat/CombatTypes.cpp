/*
 * Enters the combat component types into the TypeRegistry, each under a text name beside its C++
 * class and the base it is registered with. A further type needs its header among the includes and
 * an entry in the function. The names repeat the class spellings exactly, odd capitals included,
 * because a component can be looked up by its type name.
 */
#include "GameModules.h"
#include "combat/CameraShake.h"
#include "combat/ExplodingProjectile.h"
#include "combat/ExplosionController.h"
#include "combat/FIREsCRIPT.h"
#include "combat/HitFeedback.h"
#include "combat/HitFlash.h"
#include "combat/ScreenShake.h"
#include "combat/LookAtScript.h"
#include "combat/PlayerDamage.h"
#include "combat/PlayerHealthController.h"
#include "combat/StoppringTraffic.h"
#include "combat/TargetScript.h"
#include "combat/TargetScriptPlayer.h"
#include "combat/destroyBulletScript.h"
#include "combat/gunHandlerScript.h"
#include "combat/gunHandlerScriptEnemys.h"
#include "combat/lamphitscript.h"
#include "combat/particlesScript.h"
#include "combat/policeChaseTargetScript.h"
#include "combat/prticlesScript.h"
#include "platform/readymade/HealthController.h"

namespace tri {
void registerCombatTypes() {
  TypeRegistry::add<TargetScript, Behaviour>("TargetScript");
  TypeRegistry::add<TargetScriptPlayer, Behaviour>("TargetScriptPlayer");
  TypeRegistry::add<PlayerDamage, Behaviour>("PlayerDamage");
  // The base here is HealthController, where the other entries name Behaviour.
  TypeRegistry::add<PlayerHealthController, HealthController>("PlayerHealthController");
  TypeRegistry::add<ExplodingProjectile, Behaviour>("ExplodingProjectile");
  TypeRegistry::add<gunHandlerScript, Behaviour>("gunHandlerScript");
  TypeRegistry::add<policeChaseTargetScript, Behaviour>("policeChaseTargetScript");
  TypeRegistry::add<gunHandlerScriptEnemys, Behaviour>("gunHandlerScriptEnemys");
  TypeRegistry::add<destroyBulletScript, Behaviour>("destroyBulletScript");
  // ExplodingProjectile finds the traffic stop by comparing a component's type name with this same
  // spelling, so the two strings must change together.
  TypeRegistry::add<StoppringTraffic, Behaviour>("StoppringTraffic");
  TypeRegistry::add<ExplosionController, Behaviour>("ExplosionController");
  TypeRegistry::add<FIREsCRIPT, Behaviour>("FIREsCRIPT");
  TypeRegistry::add<lamphitscript, Behaviour>("lamphitscript");
  TypeRegistry::add<particlesScript, Behaviour>("particlesScript");
  // A separate class from particlesScript, with its own header; the entry is not a duplicate.
  TypeRegistry::add<prticlesScript, Behaviour>("prticlesScript");
  TypeRegistry::add<LookAtScript, Behaviour>("LookAtScript");
  TypeRegistry::add<CameraShake, Behaviour>("CameraShake");
  TypeRegistry::add<HitFlash, Behaviour>("HitFlash");
  TypeRegistry::add<HitFeedback, Behaviour>("HitFeedback");
  TypeRegistry::add<ScreenShake, Behaviour>("ScreenShake");
}
}  // namespace tri
