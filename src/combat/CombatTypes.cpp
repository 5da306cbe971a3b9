#include "GameModules.h"
#include "combat/ExplodingProjectile.h"
#include "combat/PlayerDamage.h"
#include "combat/PlayerHealthController.h"
#include "combat/TargetScript.h"
#include "combat/TargetScriptPlayer.h"
#include "combat/destroyBulletScript.h"
#include "combat/gunHandlerScript.h"
#include "combat/gunHandlerScriptEnemys.h"
#include "combat/policeChaseTargetScript.h"
#include "platform/readymade/HealthController.h"

namespace tri {
void registerCombatTypes() {
  TypeRegistry::add<TargetScript, Behaviour>("TargetScript");
  TypeRegistry::add<TargetScriptPlayer, Behaviour>("TargetScriptPlayer");
  TypeRegistry::add<PlayerDamage, Behaviour>("PlayerDamage");
  TypeRegistry::add<PlayerHealthController, HealthController>("PlayerHealthController");
  TypeRegistry::add<ExplodingProjectile, Behaviour>("ExplodingProjectile");
  TypeRegistry::add<gunHandlerScript, Behaviour>("gunHandlerScript");
  TypeRegistry::add<policeChaseTargetScript, Behaviour>("policeChaseTargetScript");
  TypeRegistry::add<gunHandlerScriptEnemys, Behaviour>("gunHandlerScriptEnemys");
  TypeRegistry::add<destroyBulletScript, Behaviour>("destroyBulletScript");
}
}  // namespace tri
