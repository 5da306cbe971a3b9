#pragma once
// The keyboard as the on-screen controls: a table in settings.json ("viewer.keys") maps each key to
// the joystick (held toward a direction while the key is down), to a click on a named UI element
// (through the hit test, so a covering dialog takes the click as it would from a finger), or to the
// back key. Nothing bypasses the game's own wiring.
//
//   "viewer": { "keys": [ { "key": "W", "stick": [0, 1] },
//                         { "key": "2", "click": ["Canvas/HUD/Controls/RobotPanel/TankButton"] },
//                         { "key": "Escape", "back": true } ] }
//
// A click entry lists paths to try in order; the first that is an active object is clicked. A hold
// entry ({ "key": "Space", "hold": [...] }) clicks the same way when the key goes down and, while it
// stays down, holds that button every frame (its onHold wiring: a held fire key keeps firing).
#include <SDL.h>

#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/readymade/Joystick.h"

namespace tri {
class Engine;
class Settings;
}  // namespace tri

namespace tri::viewer {

struct KeyBinding {
  SDL_Keycode key = SDLK_UNKNOWN;
  enum class Kind { Stick, Click, Hold, Back } kind = Kind::Click;
  glm::vec2 stick{0, 0};
  std::vector<std::string> paths;
};

class KeyBindings {
 public:
  // Reads the table; entries that are malformed are skipped, each with one warning naming it.
  static KeyBindings fromSettings(const Settings& settings);
  const std::vector<KeyBinding>& bindings() const { return bindings_; }

  // A key went down or up (repeats are ignored). True when the key is bound.
  bool key(Engine& engine, SDL_Keycode key, bool down, bool repeat);
  // Called once per frame before the engine steps: drives the joystick from the held keys.
  void applyStick(Engine& engine);
  // Called once per frame before the engine steps: holds the buttons of the held hold keys.
  void applyHolds(Engine& engine);
  // Every key let go (the window lost focus).
  void releaseAll();

 private:
  std::vector<KeyBinding> bindings_;
  std::vector<SDL_Keycode> held_;      // stick keys down
  std::vector<SDL_Keycode> holding_;   // hold keys down
  bool stickHeld_ = false;
  glm::vec2 lastStick_{0, 0};
  Handle<Joystick> lastJoystick_;
};

}  // namespace tri::viewer
