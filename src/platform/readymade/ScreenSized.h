#pragma once
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Reflection.h"

namespace tri {

// Keeps a marker drawn in the world (an enemy's health bar) readable however far away it stands: each
// LateUpdate it scales its object up, about the object's own origin, so that the marker is at least
// `minScreenHeight` of the screen's height tall as the main camera sees it, but never more than
// `maxScale` times its own size. Close to the camera it keeps its own size. A marker drawn above its
// origin therefore grows upwards, away from what it marks.
class ScreenSized : public Behaviour {
 public:
  float height = 1;                // metres: the marker's height at its own size
  float minScreenHeight = 0.02f;   // fraction of the screen's height, > 0
  float maxScale = 8;              // >= 1

  static void describe(Describe<ScreenSized>& d);

  // The scale factor on the object's own size for a camera of vertical field of view `fovDegrees`
  // looking at the marker from `depth` metres along its view.
  float factor(float depth, float fovDegrees) const;

  void Awake() override;
  void LateUpdate() override;

 private:
  Vector3 own_{1, 1, 1};
};

}  // namespace tri
