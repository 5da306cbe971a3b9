/*
 * Turns touches or a queued scripted command into a clamped deflection, once per Update. A pending
 * command is consumed first, and while a scripted hold lasts no touches are read. Otherwise one
 * finger is adopted on touch-down and followed by its id, feeding drag() and then moveKnob().
 * Letting go ends in release(), which resets the state and notifies only if the stick was held.
 */
#include "platform/readymade/Joystick.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/present/Input.h"
#include "platform/present/ui/UILayout.h"
#include "platform/readymade/ScreenArea.h"

namespace tri {

namespace {
// NaN and infinities become 0, since std::clamp would let a NaN through to the listeners.
float clampUnit(float x) { return std::isfinite(x) ? std::clamp(x, -1.0f, 1.0f) : 0.0f; }
}  // namespace

void Joystick::describe(Describe<Joystick>& d) {
  d.field("movementRange", &Joystick::movementRange).call("releaseStick", &Joystick::releaseStick);
}

// A second command before the next Update replaces the first; they do not queue up.
void Joystick::holdAt(float h, float v) { pending_ = Scripted{false, h, v}; }

void Joystick::releaseStick() { pending_ = Scripted{true, 0, 0}; }

bool Joystick::driveFirst(Scene& scene, float h, float v, bool release, std::string& error) {
  Ptr<Joystick> stick = scene.findFirst<Joystick>();
  if (!stick) {
    error = "input: stick: the scene has no active joystick";
    return false;
  }
  if (release)
    stick->releaseStick();
  else
    stick->holdAt(h, v);
  return true;
}

void Joystick::drag(float h, float v) {
  held_ = true;
  h_ = clampUnit(h);
  v_ = clampUnit(v);
  onDrag(h_, v_);
  dragged.raise(h_, v_);
}

void Joystick::moveKnob(glm::vec2 offset) {
  auto rect = gameObject().getComponent<RectLayout>();
  if (!rect || !restAnchored_) return;
  rect->anchorOffset = *restAnchored_ + Vector3(offset, 0);
}

void Joystick::release() {
  // Kept from before the reset, so repeated calls, such as each frame while the image is hidden,
  // notify once.
  bool wasHeld = held_;
  // Must come before the reset below, because moveKnob() does nothing without a rest point.
  moveKnob({0, 0});
  restAnchored_.reset();
  held_ = false;
  scripted_ = false;
  finger_ = -1;
  h_ = v_ = 0;
  if (!wasHeld) return;
  onRelease();
  released.raise();
}

void Joystick::Update() {
  if (pending_) {
    Scripted s = *pending_;
    // Emptied before acting, so a command issued by a listener survives until the next Update.
    pending_.reset();
    if (s.release) {
      release();
    } else {
      finger_ = -1;
      scripted_ = true;
      drag(s.h, s.v);
    }
  }
  if (scripted_) return;
  if (!screen_area::imageShown(gameObject())) {
    release();
    return;
  }
  float scale = screen_area::canvasScale(gameObject());
  // With movementRange 100 and scale 2 the range is 200: a finger 100 to the right gives h 0.5 and
  // moves the knob 0.5 * 200 / 2 = 50. The floor prevents division by zero.
  float range = (movementRange > 1e-3f ? movementRange : 1e-3f) * scale;
  bool seen = false;
  for (const Touch& t : Input::touches()) {
    if (finger_ < 0 && t.phase == TouchPhase::Began && screen_area::touchesDown(gameObject(), t.position)) {
      finger_ = t.fingerId;
      // The knob follows the finger, so the rest point is taken before it moves.
      restCentre_ = screen_area::rectOf(gameObject()).centre();
      if (auto rect = gameObject().getComponent<RectLayout>()) restAnchored_ = rect->anchorOffset;
    }
    if (t.fingerId != finger_) continue;
    seen = true;
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
      release();
    } else if (t.phase == TouchPhase::Began || t.phase == TouchPhase::Moved) {
      glm::vec2 offset = t.position - restCentre_;
      drag(offset.x / range, offset.y / range);
      moveKnob(glm::vec2(h_, v_) * (range / scale));
    }
    break;
  }
  // A holding finger that vanished without an Ended or Canceled touch counts as lifted.
  if (!seen && finger_ >= 0) release();
}

void Joystick::OnDisable() {
  pending_.reset();
  release();
}

}  // namespace tri
