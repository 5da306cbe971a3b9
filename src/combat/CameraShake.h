#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/present/Animator.h"

namespace tri {

// Plays a camera-shake animation when asked (wired in the scene).
class CameraShake : public Behaviour {
 public:
  Handle<Animator> CamerShakeAnimator;  // has the trigger "CameraShakeTrigger"

  static void describe(Describe<CameraShake>& d);
  void ShakeCamera();
};

}  // namespace tri
