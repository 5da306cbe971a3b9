/*
 * Answers where a control sits and whether a finger lands on it by asking UI for the object's
 * screen rectangle. An object without one is treated as covering the whole screen at scale 1.
 */
#include "platform/readymade/ScreenArea.h"

#include "platform/core/GameObject.h"
#include "platform/present/Input.h"
#include "platform/present/ui/UI.h"

namespace tri::screen_area {

Rect rectOf(const GameObject& o) {
  if (auto r = UI::screenRect(o)) return Rect{r->min, r->max};
  return Rect{{0, 0}, Input::screenSize()};
}

bool touchesDown(const GameObject& o, glm::vec2 p) {
  auto r = UI::screenRect(o);
  if (!r) return true;
  if (!r->contains(p)) return false;
  Ptr<GameObject> hit = UI::hitTest(o.scene(), p);
  if (!hit) return true;  // an invisible area: nothing drawn there takes the finger
  // A hit on something nested below the control counts as a hit on the control itself.
  return hit.get() == &o || hit->transform().isChildOf(o.transform());
}

float canvasScale(const GameObject& o) {
  if (!UI::screenRect(o)) return 1;
  auto canvas = UI::canvasOf(o);
  return canvas ? canvas->scaleFactor(Input::screenSize()) : 1;
}

bool imageShown(const GameObject& o) {
  auto image = o.getComponent<Image>();
  return !image || image->enabled();
}

}  // namespace tri::screen_area
