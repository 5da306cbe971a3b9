/*
 * Moves the camera by a fading random offset: shake stores a strength and start time, amplitudeNow
 * derives the present strength from them, and LateUpdate applies it.
 */
#include "combat/ScreenShake.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace tri {

void ScreenShake::describe(Describe<ScreenShake>& d) {
  d.field("duration", &ScreenShake::duration).field("maxAmplitude", &ScreenShake::maxAmplitude).call("shake", &ScreenShake::shake);
}

float ScreenShake::amplitudeNow() const {
  if (startedAt_ < 0 || duration <= 0) return 0;
  const float t = static_cast<float>(Time::timeAsDouble() - startedAt_) / duration;
  // Quadratic fade: strength 0.6 is 0.6 * 0.5 * 0.5 = 0.15 half way through.
  return t >= 1 ? 0 : amplitude_ * (1 - t) * (1 - t);
}

void ScreenShake::shake(float amplitude) {
  amplitude = std::min(amplitude, maxAmplitude);
  // Compared with the faded strength, so late in a shake a weaker request can take over.
  if (amplitude <= amplitudeNow()) return;
  amplitude_ = amplitude;
  startedAt_ = Time::timeAsDouble();
}

void ScreenShake::LateUpdate() {
  const float a = amplitudeNow();
  if (a <= 0 || Time::deltaTime() <= 0) return;
  const Vector3 offset(random_.nextFloat() * 2 - 1, random_.nextFloat() * 2 - 1, 0);
  Transform& t = transform();
  t.setPosition(t.position() + t.rotation() * (offset * a));
}

}  // namespace tri
