/*
 * Fires a trigger on the animator to shake the camera; describe() registers field and method by
 * name.
 */
#include "combat/CameraShake.h"

namespace tri {

void CameraShake::describe(Describe<CameraShake>& d) {
  d.field("CamerShakeAnimator", &CameraShake::CamerShakeAnimator).call("ShakeCamera", &CameraShake::ShakeCamera);
}

void CameraShake::ShakeCamera() { CamerShakeAnimator->setTrigger("CameraShakeTrigger"); }

}  // namespace tri
