/*
 * Drains SDL's event queue in one call and turns it into touches queued on Input and key events
 * handed to the key bindings. Mouse and finger events take a similar path: the position is
 * converted, a finger number is chosen and touch() queues the result. mouseDown_ and fingers_
 * outlive a poll, so a press, its moves and its release may arrive in different calls and still
 * count as one touch.
 */
#include "app/viewer/SdlInput.h"

#include <algorithm>

#include "app/viewer/Overlay.h"
#include "platform/present/Input.h"

namespace tri::viewer {

namespace {

void touch(int id, glm::vec2 at, TouchPhase phase) {
  Touch t;
  t.fingerId = id;
  t.position = at;
  t.phase = phase;
  Input::queueTouch(t);
}

// Window coordinates (y down, points) to the screen pixels that touches use (y up, drawable pixels).
glm::vec2 toScreen(SDL_Window* window, glm::ivec2 d, float x, float y) {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window, &ww, &wh);
  // A window 800 points wide drawn at 1600 pixels gives sx = 2, so x = 100 becomes 200. A window
  // size of zero falls back to a scale of 1 instead of dividing by zero.
  float sx = ww > 0 ? static_cast<float>(d.x) / static_cast<float>(ww) : 1.0f;
  float sy = wh > 0 ? static_cast<float>(d.y) / static_cast<float>(wh) : 1.0f;
  return {x * sx, static_cast<float>(d.y) - y * sy};
}

}  // namespace

int SdlInput::fingerId(SDL_FingerID f, bool create) {
  auto it = fingers_.find(f);
  if (it != fingers_.end()) return it->second;
  // Moves and releases of a finger with no recorded press get -1, which poll() drops.
  if (!create) return -1;
  // The mouse is finger 0; real fingers take the smallest free number from 1.
  int id = 1;
  while (std::any_of(fingers_.begin(), fingers_.end(), [&](const auto& kv) { return kv.second == id; })) ++id;
  fingers_.emplace(f, id);
  return id;
}

bool SdlInput::poll(Engine& engine, SDL_Window* window, glm::ivec2 d, Overlay* overlay) {
  SDL_Event e;
  bool open = true;
  while (SDL_PollEvent(&e)) {
    if (overlay && overlay->event(e)) continue;
    switch (e.type) {
      case SDL_QUIT:
        open = false;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          keys_.releaseAll();
          // Clearing mouseDown_ afterwards makes a later button release be ignored, so finger 0 is
          // not ended after its cancel.
          if (mouseDown_) touch(0, {0, 0}, TouchPhase::Canceled);
          mouseDown_ = false;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (e.key.keysym.sym == SDLK_F1) {
          if (e.type == SDL_KEYDOWN && !e.key.repeat && overlay) overlay->toggle();
          break;
        }
        keys_.key(engine, e.key.keysym.sym, e.type == SDL_KEYDOWN, e.key.repeat != 0);
        break;
      case SDL_MOUSEBUTTONDOWN:
        // SDL can also report a touch as a mouse event; skipping those keeps one contact from
        // being queued twice.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        mouseDown_ = true;
        touch(0, toScreen(window, d, static_cast<float>(e.button.x), static_cast<float>(e.button.y)),
              TouchPhase::Began);
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
        touch(0, toScreen(window, d, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)),
              TouchPhase::Moved);
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
        mouseDown_ = false;
        touch(0, toScreen(window, d, static_cast<float>(e.button.x), static_cast<float>(e.button.y)),
              TouchPhase::Ended);
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // Finger positions are fractions of the window.
        glm::vec2 at(e.tfinger.x * static_cast<float>(d.x), (1.0f - e.tfinger.y) * static_cast<float>(d.y));
        int id = fingerId(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
        if (id < 0) break;
        TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                           : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                    : TouchPhase::Moved;
        touch(id, at, phase);
        // Frees the number only once the Ended touch is queued: with 1 and 2 down, lifting 1 lets
        // the next finger take 1.
        if (e.type == SDL_FINGERUP) fingers_.erase(e.tfinger.fingerId);
        break;
      }
      default:
        break;
    }
  }
  return open;
}

}  // namespace tri::viewer
