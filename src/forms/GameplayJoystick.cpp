/*
 * Reduces the stick's position to full or zero steering commands, sent on every drag and zeroed on
 * release.
 */
#include "forms/GameplayJoystick.h"

#include "mission/GameplayScriptNew.h"

namespace tri {

void GameplayJoystick::describe(Describe<GameplayJoystick>& d) {
  d.field("gameplayController", &GameplayJoystick::gameplayController);
}

void GameplayJoystick::onDrag(float h, float v) {
  GameplayScriptNew& g = *gameplayController;
  // The test is strict: 0.5 still counts as centred, while 0.6 and 1.0 both send 100.
  if (v > 0.5f)
    g.VerticalMovement(100);
  else if (v < -0.5f)
    g.VerticalMovement(-100);
  else
    g.VerticalMovement(0);

  if (h > 0.5f) {
    g.HorizontalMovement(100);
    g.RightButtonDown();
  } else if (h < -0.5f) {
    g.HorizontalMovement(-100);
    g.LeftButtonDown();
  } else {
    g.HorizontalMovement(0);
    // Either side may have been held before, so both are released.
    g.LeftButtonUp();
    g.RightButtonUp();
  }
}

void GameplayJoystick::onRelease() {
  GameplayScriptNew& g = *gameplayController;
  g.HorizontalMovement(0);
  g.VerticalMovement(0);
  g.LeftButtonUp();
  g.RightButtonUp();
}

}  // namespace tri
