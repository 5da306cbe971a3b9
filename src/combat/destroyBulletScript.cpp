/*
 * Schedules its object's removal once, at Start, through the scene.
 */
#include "combat/destroyBulletScript.h"

#include "platform/core/Scene.h"

namespace tri {

void destroyBulletScript::Start() { scene().destroy(gameObject(), 5.0f); }

}  // namespace tri
