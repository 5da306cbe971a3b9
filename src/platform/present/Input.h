#pragma once
#include <vector>

#include "platform/core/Math.h"

namespace tri {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  glm::vec2 position{0, 0};       // screen pixels, origin bottom-left
  glm::vec2 deltaPosition{0, 0};  // since the previous frame
  TouchPhase phase = TouchPhase::Began;
};

// Input of the current frame, fed by the headless runner's script or by the window.
class Input {
 public:
  static int touchCount();
  static Touch getTouch(int index);  // index out of range: a default touch
  static const std::vector<Touch>& touches();
  static Vector3 acceleration();  // the accelerometer, in g
  // True only in the frame in which the back key went down.
  static bool backKeyDown();

  // Feeding side (runner, window, tests): events queued now take effect in the next frame.
  // A touch reports one phase change per frame: a down and an up of one finger queued together are
  // seen in two frames (moves merge, their deltas add up). Positions are what counts: the delta is
  // worked out from them. A held touch reads Stationary in frames without events; an ended or
  // canceled touch is gone the frame after. A move of a finger that is not down starts a touch
  // (Began), an up for it is dropped; a second down of a finger that is down cancels the old touch
  // first. Positions that are not finite are dropped.
  static void queueTouch(const Touch& t);
  static void queueBackKey();
  // Takes effect in the next frame; a value that is not finite is ignored.
  static void setAcceleration(const Vector3& a);
  // Pixels; takes effect at once. Sizes that are not positive and finite are ignored. 1280x720 after reset().
  static void setScreenSize(float width, float height);
  static glm::vec2 screenSize();
  // Engine side: makes the queued input current (frame start) and clears per-frame state.
  static void beginFrame();
  static void reset();
};

}  // namespace tri
