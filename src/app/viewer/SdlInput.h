#pragma once
// SDL's events as the engine's input, for every host whose window is SDL's (the desktop window and the
// browser page): the left mouse button is finger 0, real fingers take the smallest free number from 1
// (several at once), keys go through the settings' key table, and a lost focus lets everything go.
// Positions become screen pixels with y up, in drawable pixels (so a high-density screen is honoured).
#include <SDL.h>

#include <unordered_map>

#include "app/viewer/KeyBindings.h"
#include "platform/core/Math.h"

namespace tri {
class Engine;
}

namespace tri::viewer {

class Overlay;

class SdlInput {
 public:
  explicit SdlInput(KeyBindings keys) : keys_(std::move(keys)) {}

  // Handles every pending event of `window` (drawn at `drawable` pixels); `overlay`, when given and
  // open, takes the events it uses, and F1 toggles it. False when the window was closed.
  bool poll(Engine& engine, SDL_Window* window, glm::ivec2 drawable, Overlay* overlay);
  // Once per frame before the engine steps: the held keys drive the joystick.
  void applyStick(Engine& engine) { keys_.applyStick(engine); }
  // Buttons whose keys are held down keep pressing (the fire key fires at the gun's rate).
  void applyHolds(Engine& engine) { keys_.applyHolds(engine); }

 private:
  int fingerId(SDL_FingerID f, bool create);

  KeyBindings keys_;
  bool mouseDown_ = false;
  std::unordered_map<SDL_FingerID, int> fingers_;
};

}  // namespace tri::viewer
