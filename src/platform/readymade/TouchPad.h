#pragma once
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Reflection.h"

namespace tri {

// An invisible screen area that turns a finger's drag into a per-frame movement, read by the orbit
// camera. A finger counts when it touches down inside the area (the screen rectangle of the object's
// UI element, unless another element that takes clicks covers the point; the whole screen when the
// object is no UI element) and keeps counting wherever it moves until it lifts.
// It reads nothing while disabled, while its object is inactive or while its UI image is disabled.
class TouchPad : public Behaviour {
 public:
  static void describe(Describe<TouchPad>& d);

  // Pixels the held finger moved in this frame (zero when none is held or it did not move).
  glm::vec2 dragDelta() const { return delta_; }
  bool isHeld() const { return finger_ >= 0; }

  void Update() override;
  void OnDisable() override;

 private:
  bool accepting() const;
  bool contains(glm::vec2 screenPoint) const;
  int finger_ = -1;
  glm::vec2 delta_{0, 0};
};

}  // namespace tri
