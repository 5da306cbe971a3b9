#pragma once
// Where UI elements sit: a Canvas at the top of a UI tree and a RectLayout on each element.
// Positions are in canvas pixels, origin bottom-left, x right, y up. The z of every Vector3 field
// below is ignored.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Reflection.h"

namespace tri {

// An axis-aligned rectangle in pixels.
struct UIRect {
  glm::vec2 min{0, 0};
  glm::vec2 max{0, 0};
  glm::vec2 size() const { return max - min; }
  glm::vec2 centre() const { return (min + max) * 0.5f; }
  // Edges included, so a click on the border of a button still counts.
  bool contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  bool operator==(const UIRect&) const = default;
};

// Root of a UI tree: its object's descendants with UI components are drawn in hierarchy order
// (depth-first, later siblings on top) and take clicks. The canvas covers the whole screen and scales
// with it: at the reference resolution one canvas pixel is one screen pixel; on other screens the
// scale follows the width (heightWeight 0), the height (1) or a blend between them in log space,
// as mainstream engines do; with `expand` on it follows whichever side is the shorter for its
// reference, so the whole reference rectangle is always on screen and the other side gains room
// (a phone held sideways gets a wider canvas of the reference height). A disabled canvas draws
// nothing and takes no clicks. A canvas below another canvas is part of that canvas's tree.
class Canvas : public Behaviour {
 public:
  Vector3 referenceResolution{1280, 720, 0};  // canvas pixels (x, y); each > 0
  float heightWeight = 0;                     // 0..1
  bool expand = false;                        // fit the reference inside the screen; heightWeight unused
  int sortingOrder = 0;                       // canvases with a higher order are drawn on top

  static void describe(Describe<Canvas>& d);

  // Screen pixels per canvas pixel for a screen of `screen` pixels.
  float scaleFactor(glm::vec2 screen) const;
  // The canvas's own rectangle in canvas pixels: from (0, 0) to the screen's size over the scale.
  UIRect rect(glm::vec2 screen) const;
};

// The rectangle of a UI element relative to its parent element's rectangle, as in mainstream
// engines: the anchors are fractions (0..1) of the parent's rectangle; with both anchors equal the
// element has the fixed size `extraSize`, with them apart it stretches with the parent and
// `extraSize` is added to the anchored span. `anchorOffset` moves the element's pivot from the
// anchors' point (the point at `pivot` between the two anchors). `pivot` is a fraction of the
// element's own size, (0.5, 0.5) its centre. The object's Transform local scale (x, y) scales the
// element and its children about the pivot; the Transform's position and rotation play no part.
// An object under a canvas without a RectLayout fills its parent's rectangle.
class RectLayout : public Component {
 public:
  Vector3 anchorMin{0.5f, 0.5f, 0};
  Vector3 anchorMax{0.5f, 0.5f, 0};
  Vector3 anchorOffset{0, 0, 0};   // canvas pixels
  Vector3 extraSize{100, 100, 0};  // canvas pixels
  Vector3 pivot{0.5f, 0.5f, 0};

  static void describe(Describe<RectLayout>& d);

  // This element's rectangle inside a parent rectangle `parent`, before any scale; pure layout.
  UIRect resolve(const UIRect& parent) const;
  // Point of the pivot inside the resolved rectangle `own`.
  glm::vec2 pivotPoint(const UIRect& own) const;
};

}  // namespace tri
