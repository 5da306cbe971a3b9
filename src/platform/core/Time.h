#pragma once
#include <cstdint>

namespace tri {

// The game clock of the running engine. All values in seconds.
class Time {
 public:
  // Game seconds of this frame: real frame time x time scale. Inside FixedUpdate it is the fixed step.
  static float deltaTime();
  static float realDeltaTime();
  // Game clock: the sum of deltaTime over all frames so far.
  static float time();
  static double timeAsDouble();
  static float fixedDeltaTime();  // 0.02 by default
  static float timeScale();
  // >= 0; 0 pauses: frames still run, no physics step, no delayed call falls due. NaN or negative is ignored.
  static void setTimeScale(float scale);
  static std::int64_t frameCount();
  static double realTime();
};

// The engine's clock state; Time reads the running engine's one.
struct Clock {
  float deltaTime = 0;
  float realDeltaTime = 0;
  double time = 0;
  double fixedTime = 0;
  float fixedDeltaTime = 0.02f;
  float timeScale = 1;
  std::int64_t frameCount = 0;
  double realtime = 0;
  double accumulator = 0;
  bool inFixedStep = false;
};

}  // namespace tri
