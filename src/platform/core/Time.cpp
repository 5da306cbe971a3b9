/*
 * Answers time queries from the running engine's Clock, or from a constant default one when no
 * engine runs, so reads still give sane values then, while setTimeScale() does nothing.
 */
#include "platform/core/Time.h"

#include <cmath>

#include "platform/core/EngineCore.h"

namespace tri {

namespace {
const Clock& clock() {
  static const Clock idle;
  EngineCore* e = EngineCore::tryCurrent();
  return e ? e->clock() : idle;
}
}  // namespace

float Time::deltaTime() {
  const Clock& c = clock();
  return c.inFixedStep ? c.fixedDeltaTime : c.deltaTime;
}
float Time::realDeltaTime() { return clock().realDeltaTime; }
float Time::time() { return static_cast<float>(clock().time); }
double Time::timeAsDouble() { return clock().time; }
float Time::fixedDeltaTime() { return clock().fixedDeltaTime; }
float Time::timeScale() { return clock().timeScale; }
std::int64_t Time::frameCount() { return clock().frameCount; }
double Time::realTime() { return clock().realtime; }

void Time::setTimeScale(float scale) {
  EngineCore* e = EngineCore::tryCurrent();
  // Negated so that NaN, which fails every comparison, is refused along with negatives; isfinite()
  // then stops infinity.
  if (!e || !(scale >= 0) || !std::isfinite(scale)) return;
  e->clock().timeScale = scale;
}

}  // namespace tri
