/*
 * Splits a one-line call text into object path, type, operation and optional argument, then finds
 * the component it names in a scene. parse only checks the shape, so a parsed call may still name
 * nothing real; resolve looks up the object, the type and the component, in that order. Neither
 * checks that the operation exists on the type.
 */
#include "platform/core/CallTarget.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/NumberText.h"
#include "platform/core/Scene.h"

namespace tri {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the caller's characters, so it must not outlive them; text made only
// of blanks gives an empty view.
std::string_view trim(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Targets come from scene files and input scripts: quoted escaped and cut, so a message stays one line.
std::string q(std::string_view s) { return "'" + printable(s, kMaxQuotedText) + "'"; }

}  // namespace

// Writes `out` only on success. The order matters: the int reader goes first, so "3" becomes an
// int, and the float reader sees only what that one refused.
bool CallTarget::parseArgument(std::string_view w, CallArg& out) {
  if (w == "true" || w == "false") {
    out = CallArg::ofBool(w == "true");
    return true;
  }
  // Whole numbers are ints (an int argument also fits a float operation).
  if (auto i = text::parseInteger<int>(w)) {
    out = CallArg::ofInt(*i);
    return true;
  }
  if (auto f = text::parseFinite(w)) {
    out = CallArg::ofFloat(*f);
    return true;
  }
  return false;
}

// The fields are filled in after the last check, so on failure `out` stays in its default state.
// For example, "Yard/Big Door#Door.Open true" gives path "Yard/Big Door", type "Door", operation
// "Open" and the bool true.
bool CallTarget::parse(std::string_view text, CallTarget& out, std::string& error) {
  out = CallTarget{};
  std::size_t hash = text.find('#');
  if (hash == std::string_view::npos) {
    error = q(trim(text)) + " has no '#'";
    return false;
  }
  std::string_view path = trim(text.substr(0, hash));
  std::string_view rest = trim(text.substr(hash + 1));
  // Only the part after '#' is split at a blank, which is why object names may hold spaces. With
  // no blank, `space` is npos and substr takes the whole rest as the target.
  std::size_t space = rest.find_first_of(" \t");
  std::string_view target = rest.substr(0, space);
  std::string_view arg = space == std::string_view::npos ? std::string_view{} : trim(rest.substr(space));
  if (path.empty()) {
    error = "has no object path before '#'";
    return false;
  }
  std::size_t dot = target.find('.');
  const std::string notNamed = "does not name ComponentType.Operation after '#': ";
  if (dot == std::string_view::npos) {
    error = notNamed + q(std::string(path) + "#" + std::string(target)) + " has no '.'";
    return false;
  }
  // Refuses an empty type (".Open"), an empty operation ("Door."), a second dot and a second '#'.
  if (dot == 0 || dot + 1 == target.size() || target.find('.', dot + 1) != std::string_view::npos ||
      target.find('#') != std::string_view::npos) {
    error = notNamed + q(target) + " is not <Type>.<Operation>";
    return false;
  }
  if (!arg.empty()) {
    // The argument is already trimmed, so a blank still inside it means a second word.
    if (arg.find_first_of(" \t") != std::string_view::npos) {
      error = "has more than one argument (a call takes at most one argument)";
      return false;
    }
    if (!parseArgument(arg, out.arg)) {
      error = "call argument " + q(arg) + " is not true, false, a whole number or a finite number";
      return false;
    }
  }
  out.path = std::string(path);
  out.typeName = std::string(target.substr(0, dot));
  out.operation = std::string(target.substr(dot + 1));
  return true;
}

Component* CallTarget::resolve(const Scene& scene, std::string& error) const {
  Ptr<GameObject> object = scene.findPath(path);
  if (!object) {
    error = "object " + q(path) + " does not exist (scene " + q(scene.name()) + " has no object at " + q(path) + ")";
    return nullptr;
  }
  const TypeInfo* type = TypeRegistry::find(typeName);
  if (!type) {
    error = q(typeName) + " is not a registered component type";
    return nullptr;
  }
  for (const auto& c : object->components())
    if (c->typeInfo().isA(*type)) return c.get();
  error = "object " + q(path) + " has no " + printable(typeName, kMaxQuotedText) + " component";
  return nullptr;
}

}  // namespace tri
