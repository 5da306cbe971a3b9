/*
 * Describes the scene fields of the graphics, the slider and the button, and carries out the work
 * of the last two. The slider sends its stored number through one clamp both on writing and on
 * reading, so a field filled from a scene needs no extra step. A button keeps its wiring as text:
 * validateWiring parses and checks the entries, while click and hold parse and resolve them again
 * on each run, so no pointer to a target is kept in between.
 */
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/present/ui/UIButton.h"
#include "platform/present/ui/UIGraphics.h"
#include "platform/present/ui/UISlider.h"

namespace tri {

void Graphic::describe(Describe<Graphic>& d) {
  d.field("color", &Graphic::color).field("raycastTarget", &Graphic::raycastTarget);
}

void Image::describe(Describe<Image>& d) { d.field("sprite", &Image::sprite); }

void Text::describe(Describe<Text>& d) { d.field("text", &Text::text_).field("fontSize", &Text::fontSize_); }

// Slider

float Slider::clamp(float v) const {
  // Crossed bounds have no valid range, so the minimum wins: with min 5 and max 3 every input
  // gives 5.
  if (max_ < min_) return min_;
  if (whole_) v = std::round(v);
  // Rounding may step just outside a bound that is not whole; the bound wins.
  return v < min_ ? min_ : (v > max_ ? max_ : v);
}

float Slider::value() const {
  // Values straight from a scene file bypass setValue, so reads clamp as well.
  float v = std::isfinite(value_) ? value_ : min_;
  return clamp(v);
}

void Slider::setValue(float v) {
  // Infinities pass this test on purpose of the clamp, which turns them into a bound.
  if (std::isnan(v)) return;
  value_ = clamp(v);
}

void Slider::setMinValue(float v) {
  if (!std::isfinite(v)) return;
  min_ = v;
  // Clamping the stored value again loses the old one: raising the minimum to 0.5 turns 0.2 into
  // 0.5, and lowering it later does not bring 0.2 back.
  value_ = value();
}

void Slider::setMaxValue(float v) {
  if (!std::isfinite(v)) return;
  max_ = v;
  value_ = value();
}

void Slider::setWholeNumbers(bool on) {
  whole_ = on;
  value_ = value();
}

float Slider::normalizedValue() const {
  float span = max_ - min_;
  // The negated comparison also catches a span that is not a number, and it keeps the division
  // below away from zero.
  if (!(span > 0)) return 0;
  return (value() - min_) / span;
}

void Slider::describe(Describe<Slider>& d) {
  d.field("minValue", &Slider::min_)
      .field("maxValue", &Slider::max_)
      .field("value", &Slider::value_)
      .field("integerSteps", &Slider::whole_)
      .field("interactable", &Slider::interactable);
}

// Button

namespace {

const char* kindName(ArgKind k) {
  switch (k) {
    case ArgKind::None:
      return "no argument";
    case ArgKind::Bool:
      return "a bool";
    case ArgKind::Int:
      return "an int";
    case ArgKind::Float:
      return "a float";
  }
  return "?";
}

// An int literal is accepted for a float operation, but a float is refused where an int is wanted.
bool argumentFits(ArgKind wanted, ArgKind given) {
  return wanted == given || (wanted == ArgKind::Float && given == ArgKind::Int);
}

}  // namespace

bool ButtonTarget::parse(std::string_view entry, ButtonTarget& out, std::string& error) {
  out = ButtonTarget{};
  // Set before parsing, so the text is there for messages even when the entry is malformed.
  out.text = std::string(entry);
  if (CallTarget::parse(entry, out, error)) return true;
  error += "; expected 'Path/To/Object#ComponentType.Operation' and an optional argument";
  return false;
}

void Button::describe(Describe<Button>& d) {
  d.field("interactable", &Button::interactable)
      .field("onClick", &Button::onClick)
      .field("onHold", &Button::onHold)
      .validate(&Button::validateWiring);
}

bool Button::validateWiring(std::string& error) {
  // Stops at the first bad entry, so the error describes just one, with onClick checked before
  // onHold.
  return validateList("onClick", onClick, error) && validateList("onHold", onHold, error);
}

bool Button::validateList(const char* field, const std::vector<std::string>& entries, std::string& error) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto fail = [&](const std::string& why) {
      error = std::string("field '") + field + "': entry " + std::to_string(i) + " '" +
              printable(entries[i], kMaxQuotedText) + "': " + why;
      return false;
    };
    ButtonTarget t;
    std::string why;
    if (!ButtonTarget::parse(entries[i], t, why)) return fail(why);
    const TypeInfo* type = TypeRegistry::find(t.typeName);
    if (!type) return fail("'" + printable(t.typeName, kMaxQuotedText) + "' is not a component type");
    // An inert scene skips only this path lookup; the type, operation and argument are still
    // checked.
    if (!scene().inert() && !t.resolve(scene(), why)) return fail(why);
    const CallInfo* call = type->call(t.operation);
    if (!call) return fail(t.typeName + " has no operation '" + printable(t.operation, kMaxQuotedText) + "'");
    if (!argumentFits(call->arg, t.arg.kind))
      return fail("operation '" + t.operation + "' of " + t.typeName + " takes " + kindName(call->arg) + ", not " +
                  kindName(t.arg.kind));
  }
  return true;
}

// True means the click was taken, even if the list is empty or entries failed; hold() returns
// false for an empty list.
bool Button::click() {
  if (!clickable()) return false;
  run("onClick", onClick);
  return true;
}

bool Button::hold() {
  if (!clickable() || onHold.empty()) return false;
  run("onHold", onHold);
  return true;
}

void Button::run(const char* field, const std::vector<std::string>& list) {
  // An operation may change this list (or deactivate the button); what was wired runs.
  const std::vector<std::string> entries = list;
  for (const std::string& entry : entries) {
    ButtonTarget t;
    std::string why;
    // Resolved just before its own call, so an entry sees what the earlier ones did, such as
    // removing its object.
    Component* target = ButtonTarget::parse(entry, t, why) ? t.resolve(scene(), why) : nullptr;
    if (target) {
      Scene::guarded(*this, field, [&] {
        // A refused call becomes an exception so that its reason reaches Scene::guarded; the log
        // line below is for entries that did not parse or resolve.
        if (!invokeOperation(*target, t.operation, t.arg, &why)) throw ReflectionError(why);
      });
      continue;
    }
    Debug::logError("ui: button '" + gameObject().path() + "': " + field + " entry '" + entry + "': " + why);
  }
}

}  // namespace tri
