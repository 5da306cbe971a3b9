#pragma once
#include <optional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Reflection.h"
#include "platform/readymade/Event.h"

namespace tri {

class Scene;

// The on-screen stick. A finger that touches down inside its area (the screen rectangle of its UI
// element, unless a button or other element that takes clicks covers the point; the whole screen when
// the object is no UI element) holds the stick until it lifts, wherever it moves. The deflection is
// the finger's offset from the area's centre over `movementRange`, horizontal and vertical each
// clamped to -1..1 (right and up positive).
//
// Every touch-down and every move of the holding finger is a drag: onDrag(h, v) runs, then the
// `dragged` listeners. Lifting the finger (or disabling the stick while held) is a release: onRelease(),
// then `released`. Games forward the stick by overriding the hooks in a subclass or by listening.
// While a finger holds it, the knob (its RectLayout) follows the deflection and goes back on
// release. It reads no touches while its UI image is disabled.
class Joystick : public Behaviour {
 public:
  float movementRange = 100;  // canvas pixels of finger travel for full deflection; > 0

  Event<float, float> dragged;  // (horizontal, vertical)
  Event<> released;

  static void describe(Describe<Joystick>& d);

  // Deflection in -1..1; 0 while released.
  float horizontal() const { return h_; }
  float vertical() const { return v_; }
  bool isHeld() const { return held_; }

  // Scripted input (the runner's "stick h v" / "stick release"): at the next Update the stick is
  // held at (h, v), clamped to -1..1, as one drag, or released. A scripted hold ignores touches until
  // it is released.
  void holdAt(float h, float v);
  void releaseStick();
  // The input script's "stick h v" / "stick release": holds (or releases) the first active joystick
  // of `scene`. False with `error` set when the scene has none.
  static bool driveFirst(Scene& scene, float h, float v, bool release, std::string& error);

  void Update() override;
  void OnDisable() override;

 protected:
  virtual void onDrag(float /*h*/, float /*v*/) {}
  virtual void onRelease() {}

 private:
  void drag(float h, float v);
  void release();
  void moveKnob(glm::vec2 canvasOffset);
  struct Scripted {
    bool release;
    float h, v;
  };
  std::optional<Scripted> pending_;
  bool scripted_ = false;
  int finger_ = -1;
  glm::vec2 restCentre_{0, 0};
  std::optional<Vector3> restAnchored_;  // the knob's place at rest, while a finger holds it
  bool held_ = false;
  float h_ = 0, v_ = 0;
};

}  // namespace tri
