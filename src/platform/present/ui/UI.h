#pragma once
// The UI of a scene: layout of the canvases' elements, the hit test and clicks. Screen points are in
// screen pixels with the origin at the bottom left, like touches (Input::screenSize()).
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Scene.h"
#include "platform/present/ui/UIButton.h"
#include "platform/present/ui/UIGraphics.h"
#include "platform/present/ui/UILayout.h"
#include "platform/present/ui/UISlider.h"

namespace tri {

// What a click at a point reached.
struct UIClick {
  GameObject* hit = nullptr;  // topmost element taking clicks under the point; null when none
  Button* button = nullptr;   // the button on `hit` or its nearest ancestor; null when none
  bool invoked = false;       // the button was clickable and ran its onClick entries
};

namespace UI {

// Screen rectangle (screen pixels) of the UI element `o`: nullopt when `o` is not below an enabled
// canvas in an active hierarchy.
std::optional<UIRect> screenRect(const GameObject& o);
// The canvas whose tree `o` belongs to (the topmost canvas above or on it); null when none.
Ptr<Canvas> canvasOf(const GameObject& o);

// The topmost element under `screenPoint` that takes clicks, in drawing order: canvases by
// sortingOrder (then creation order), elements depth-first with later siblings on top. Elements in
// inactive objects, disabled graphics and graphics with raycastTarget off take no clicks.
Ptr<GameObject> hitTest(Scene& scene, glm::vec2 screenPoint);
// Visits every element that is drawn, in drawing order (the reverse of the hit test's): canvases by
// sortingOrder, each tree depth-first with a parent before its children and later siblings on top,
// with each element's screen rectangle. Inactive objects and parts below a disabled canvas are skipped;
// the visitor decides what a disabled graphic shows (nothing).
void forEachDrawn(Scene& scene, const std::function<void(GameObject& element, const UIRect& screen)>& visit);
// A click at `screenPoint`: the hit element's nearest button (on it or an ancestor, up to its
// canvas) is clicked when it is clickable.
UIClick clickAt(Scene& scene, glm::vec2 screenPoint);
// A click at the centre of the element at `path` through the same hit test. False with `error` set
// when there is no such object, it is not a visible UI element, nothing taking clicks is under its
// centre, or something else covers it (the covering element gets the click, as a finger would).
bool clickPath(Scene& scene, std::string_view path, std::string* error = nullptr, UIClick* result = nullptr);
// Holds the button at the element's centre for this frame (its onHold entries), as a finger resting
// there would; false when the element is missing, inactive, covered or holds nothing.
bool holdPath(Scene& scene, std::string_view path);

}  // namespace UI

// Registers the UI component types (idempotent).
void registerUiTypes();

}  // namespace tri
