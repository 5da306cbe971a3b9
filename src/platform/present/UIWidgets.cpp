/*
 * Implements the value rules of sliders and the wiring of buttons, and lists the widgets' fields
 * for reflection. A slider keeps its value within its bounds on writes and again on reads. A
 * button stores its onClick entries as text: ButtonTarget::parse splits an entry into path, type,
 * operation and argument, and Button::resolve finds the component in the scene. validateWiring
 * checks entries ahead of use, while click parses and resolves them afresh each time, so it
 * depends on the scene as it stands at that moment.
 */
#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/present/UIButton.h"
#include "platform/present/UIGraphics.h"
#include "platform/present/UISlider.h"

namespace tri {

void Graphic::describe(Describe<Graphic>& d) {
  d.field("color", &Graphic::color).field("raycastTarget", &Graphic::raycastTarget);
}

// Only the field Image adds is listed; color and raycastTarget belong to Graphic, which is
// registered as its base type.
void Image::describe(Describe<Image>& d) { d.field("sprite", &Image::sprite); }

void Text::describe(Describe<Text>& d) { d.field("text", &Text::text_).field("fontSize", &Text::fontSize_); }

// Slider

float Slider::clamp(float v) const {
  // With the bounds reversed the minimum wins, so raising the minimum past the maximum moves the
  // value to the new minimum.
  if (max_ < min_) return min_;
  // With bounds 0.5 to 2.5, a value of 2.5 rounds to 3 and is then brought back to 2.5.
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
  // NaN would pass both comparisons in clamp and be stored, so it is dropped here. An infinity is
  // let through and ends at a bound.
  if (std::isnan(v)) return;
  value_ = clamp(v);
}

void Slider::setMinValue(float v) {
  if (!std::isfinite(v)) return;
  min_ = v;
  // Stores the value as clamped to the new range. This loses information: a value of 2 becomes 5
  // when the minimum rises to 5, and stays 5 if the minimum drops again.
  value_ = value();
}

void Slider::setMaxValue(float v) {
  if (!std::isfinite(v)) return;
  max_ = v;
  value_ = value();
}

void Slider::setWholeNumbers(bool on) {
  whole_ = on;
  // Rounds the stored value when switched on, so 2.6 becomes 3; switching off again does not bring
  // 2.6 back.
  value_ = value();
}

float Slider::normalizedValue() const {
  float span = max_ - min_;
  // Equal or reversed bounds give 0 instead of a division by zero or a negative span. Otherwise 15
  // between 10 and 20 gives 0.5.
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

bool blank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the caller's text, so it must not outlive it.
std::string_view trim(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool parseArgument(std::string_view w, CallArg& out) {
  if (w == "true" || w == "false") {
    out = CallArg::ofBool(w == "true");
    return true;
  }
  // The whole word must be the number, so "3x" is refused rather than read as 3. Whole numbers are
  // ints (an int argument also fits a float operation).
  const char* first = w.data();
  const char* last = w.data() + w.size();
  int i = 0;
  auto [iend, iec] = std::from_chars(first, last, i);
  // An integer too large for int fails here and is tried as a float, so 3000000000 becomes a float
  // argument. So does 2.0, because the int read stops at the dot.
  if (iec == std::errc() && iend == last) {
    out = CallArg::ofInt(i);
    return true;
  }
  float f = 0;
  auto [fend, fec] = std::from_chars(first, last, f);
  // from_chars accepts "inf" and "nan", hence the finite test.
  if (fec != std::errc() || fend != last || !std::isfinite(f)) return false;
  out = CallArg::ofFloat(f);
  return true;
}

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

bool argumentFits(ArgKind wanted, ArgKind given) {
  // The widening goes one way: 3 suits a float operation, but 3.0 does not suit an int one.
  return wanted == given || (wanted == ArgKind::Float && given == ArgKind::Int);
}

}  // namespace

// Splits 'HUD/Panel#Door.Open 3' into path HUD/Panel, type Door, operation Open and int argument
// 3. On failure `out` holds just the entry's text, and `error` is a phrase without a subject for
// the caller to put after the entry.
bool ButtonTarget::parse(std::string_view entry, ButtonTarget& out, std::string& error) {
  const char* shape = "expected 'Path/To/Object#ComponentType.Operation' and an optional argument";
  out = ButtonTarget{};
  out.text = std::string(entry);
  std::size_t hash = entry.find('#');
  if (hash == std::string_view::npos) {
    error = std::string("has no '#'; ") + shape;
    return false;
  }
  std::string_view path = trim(entry.substr(0, hash));
  std::string_view rest = trim(entry.substr(hash + 1));
  std::size_t space = rest.find_first_of(" \t");
  // Without a blank, `space` is npos and substr takes the whole rest as the target.
  std::string_view target = rest.substr(0, space);
  std::string_view arg = space == std::string_view::npos ? std::string_view{} : trim(rest.substr(space));
  std::size_t dot = target.find('.');
  if (path.empty()) {
    error = std::string("has no object path before '#'; ") + shape;
    return false;
  }
  // Exactly one dot with text on both sides is required, so '.Open', 'Door.' and 'A.B.C' are all
  // refused.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == target.size() ||
      target.find('.', dot + 1) != std::string_view::npos || target.find('#') != std::string_view::npos) {
    error = std::string("does not name ComponentType.Operation after '#'; ") + shape;
    return false;
  }
  if (!arg.empty()) {
    if (arg.find_first_of(" \t") != std::string_view::npos) {
      error = "has more than one argument";
      return false;
    }
    if (!parseArgument(arg, out.arg)) {
      error = "argument '" + std::string(arg) + "' is not true, false, a whole number or a finite number";
      return false;
    }
  }
  out.path = std::string(path);
  out.typeName = std::string(target.substr(0, dot));
  out.operation = std::string(target.substr(dot + 1));
  return true;
}

void Button::describe(Describe<Button>& d) {
  d.field("interactable", &Button::interactable).field("onClick", &Button::onClick).validate(&Button::validateWiring);
}

// Returns the first component that is of the named type or derives from it, so naming a base type
// works too. `error` is written only when null is returned.
Component* Button::resolve(const ButtonTarget& t, std::string& error) const {
  Ptr<GameObject> object = scene().findPath(t.path);
  if (!object) {
    error = "object '" + t.path + "' does not exist";
    return nullptr;
  }
  const TypeInfo* type = TypeRegistry::find(t.typeName);
  if (!type) {
    error = "'" + t.typeName + "' is not a component type";
    return nullptr;
  }
  for (const auto& c : object->components())
    if (c->typeInfo().isA(*type)) return c.get();
  error = "object '" + t.path + "' has no " + t.typeName + " component";
  return nullptr;
}

bool Button::validateWiring(std::string& error) {
  for (std::size_t i = 0; i < onClick.size(); ++i) {
    auto fail = [&](const std::string& why) {
      error = "field 'onClick': entry " + std::to_string(i) + " '" + onClick[i] + "': " + why;
      return false;
    };
    ButtonTarget t;
    std::string why;
    if (!ButtonTarget::parse(onClick[i], t, why)) return fail(why);
    const TypeInfo* type = TypeRegistry::find(t.typeName);
    if (!type) return fail("'" + t.typeName + "' is not a component type");
    // In an inert scene the object lookup is skipped, but the type, operation and argument are
    // still checked.
    if (!scene().inert() && !resolve(t, why)) return fail(why);
    const CallInfo* call = type->call(t.operation);
    if (!call) return fail(t.typeName + " has no operation '" + t.operation + "'");
    if (!argumentFits(call->arg, t.arg.kind))
      return fail("operation '" + t.operation + "' of " + t.typeName + " takes " + kindName(call->arg) + ", not " +
                  kindName(t.arg.kind));
  }
  return true;
}

// False means only that the button was not clickable. A failing entry is reported and the later
// ones still run, so true does not mean that they all succeeded.
bool Button::click() {
  if (!clickable()) return false;
  // An operation may change this list (or deactivate the button); the click runs what was wired.
  const std::vector<std::string> entries = onClick;
  for (const std::string& entry : entries) {
    ButtonTarget t;
    std::string why;
    // Each entry is resolved just before it runs, so it sees what earlier entries changed.
    // Whichever step fails leaves its reason in `why` for the log line below.
    Component* target = ButtonTarget::parse(entry, t, why) ? resolve(t, why) : nullptr;
    if (target) {
      Scene::guarded(*this, "onClick", [&] {
        // A refused call is thrown so that it takes the same route through Scene::guarded as an
        // exception from the operation itself.
        if (!invokeOperation(*target, t.operation, t.arg, &why)) throw ReflectionError(why);
      });
      continue;
    }
    Debug::logError("ui: button '" + gameObject().path() + "': onClick entry '" + entry + "': " + why);
  }
  return true;
}

}  // namespace tri
