#pragma once
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"

namespace tri {

// A short shake of the camera it sits on, for heavy hits and explosions: each frame after the
// camera components have placed the camera (it must come after them on the object, so its
// LateUpdate runs last) it moves the camera by a random offset that fades out over the shake's
// time. The cameras place themselves afresh every frame, so the offsets never add up.
class ScreenShake : public Behaviour {
 public:
  float duration = 0.35f;  // seconds of game time a full shake lasts
  float maxAmplitude = 0.6f;  // metres; stronger requests are capped here

  static void describe(Describe<ScreenShake>& d);

  // Shakes by up to `amplitude` metres, fading over `duration`; a stronger running shake is kept.
  void shake(float amplitude);
  float amplitudeNow() const;

  void LateUpdate() override;

 private:
  float amplitude_ = 0;
  double startedAt_ = -1;
  // Its own source: a shake on screen must not change what the game's random draws decide.
  Random random_{7};
};

}  // namespace tri
