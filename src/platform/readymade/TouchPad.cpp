/*
 * Follows one finger by its id from touch-down to lift and publishes how far it moved in the
 * current frame. A finger_ of -1 means that none is held.
 */
#include "platform/readymade/TouchPad.h"

#include "platform/core/GameObject.h"
#include "platform/present/Input.h"
#include "platform/readymade/ScreenArea.h"

namespace tri {

void TouchPad::describe(Describe<TouchPad>&) {}

bool TouchPad::accepting() const { return screen_area::imageShown(gameObject()); }

bool TouchPad::contains(glm::vec2 p) const { return screen_area::touchesDown(gameObject(), p); }

void TouchPad::Update() {
  delta_ = {0, 0};
  if (!accepting()) {
    finger_ = -1;
    return;
  }
  bool seen = false;
  for (const Touch& t : Input::touches()) {
    // Claiming comes before the id test below, so a new finger is followed from this same pass.
    if (finger_ < 0 && t.phase == TouchPhase::Began && contains(t.position)) finger_ = t.fingerId;
    if (t.fingerId != finger_) continue;
    seen = true;
    if (t.phase == TouchPhase::Moved) delta_ = t.deltaPosition;
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) finger_ = -1;
  }
  // A held finger that is missing from the list is let go, or the pad would stay held and refuse
  // new fingers.
  if (!seen) finger_ = -1;
}

void TouchPad::OnDisable() {
  finger_ = -1;
  delta_ = {0, 0};
}

}  // namespace tri
