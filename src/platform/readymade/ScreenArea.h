#pragma once
// Where an on-screen control sits, for the touch pad and the joystick.
#include "platform/core/Math.h"

namespace tri {
class GameObject;
namespace screen_area {

struct Rect {
  glm::vec2 min{0, 0};
  glm::vec2 max{0, 0};
  glm::vec2 centre() const { return (min + max) * 0.5f; }
};

// The screen rectangle (pixels, origin bottom-left) of the object's UI element; the whole screen when
// it is not a UI element.
Rect rectOf(const GameObject& o);
// Whether a finger touching down at `screenPoint` lands on the control: on a UI element, the point must
// be inside its rectangle and no other element that takes clicks may cover it (a button drawn over the
// stick gets the finger); elsewhere every point counts.
bool touchesDown(const GameObject& o, glm::vec2 screenPoint);
// Screen pixels per canvas pixel of the object's canvas; 1 when it is not a UI element.
float canvasScale(const GameObject& o);
// False when the object carries a UI image that is disabled (the game hides controls that way).
bool imageShown(const GameObject& o);

}  // namespace screen_area
}  // namespace tri
