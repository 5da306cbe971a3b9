#pragma once
// What a UI element shows: images and text labels. Both are graphics: drawn by their canvas and, when
// enabled with raycastTarget set, they take the clicks at their rectangle (and so block what lies
// below them).
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Reflection.h"

namespace tri {

// Base of Image and Text; not placed in scenes on its own.
class Graphic : public Behaviour {
 public:
  Color color;                // tint, rgba 0..1
  bool raycastTarget = true;  // takes clicks at its rectangle while enabled and active

  static void describe(Describe<Graphic>& d);

  // Enabled, in an active hierarchy and marked as a raycast target.
  bool takesClicks() const { return raycastTarget && isActiveAndEnabled(); }

 protected:
  Graphic() = default;
};

// A picture, or a plain coloured rectangle when it names no sprite. Disabling the component hides
// it (the loading overlay, the touch pad and the joystick are switched this way).
class Image : public Graphic {
 public:
  std::string sprite;  // name of the picture under assets/ (informational headless); may be empty

  static void describe(Describe<Image>& d);
};

// A text label.
class Text : public Graphic {
 public:
  static void describe(Describe<Text>& d);

  const std::string& text() const { return text_; }
  void setText(std::string value) { text_ = std::move(value); }
  int fontSize() const { return fontSize_ < 1 ? 1 : fontSize_; }
  // Points; values below 1 are stored as 1.
  void setFontSize(int size) { fontSize_ = size < 1 ? 1 : size; }

 private:
  std::string text_;
  int fontSize_ = 14;
};

}  // namespace tri
