#pragma once
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Reflection.h"

namespace tri {

// A glowing streak behind a moving object (a bullet's tracer): a window draws the path the object
// travelled over the last `time` seconds of game time, `width` across, fading from startColor at the
// object to endColor at the tail. Headless runs draw nothing.
class TrailRenderer : public Behaviour {
 public:
  float time = 0.08f;   // seconds of game time the streak reaches back; > 0
  float width = 0.12f;  // metres
  Color startColor{1.0f, 0.9f, 0.5f, 1};
  Color endColor{1.0f, 0.5f, 0.1f, 0};

  static void describe(Describe<TrailRenderer>& d);
};

}  // namespace tri
