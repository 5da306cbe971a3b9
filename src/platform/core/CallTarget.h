#pragma once
// The one call grammar of the engine, "Path/To/Object#ComponentType.Operation [argument]", shared by
// button wiring, the input script and anything else that names an operation of a scene component.
#include <string>
#include <string_view>

#include "platform/core/Reflection.h"

namespace tri {

class Scene;

// A parsed call: the object path runs from the scene root (names may hold spaces); the optional
// argument is true, false, a whole number (an int) or a finite number (a float).
struct CallTarget {
  std::string path;
  std::string typeName;
  std::string operation;
  CallArg arg;  // ArgKind::None when no argument is given

  // Parses `text` (blanks around the parts are ignored). False with `error` set to what is wrong
  // when it does not have the shape; the caller adds where the text came from.
  static bool parse(std::string_view text, CallTarget& out, std::string& error);
  // Reads one argument word: true, false, a whole number or a finite number.
  static bool parseArgument(std::string_view word, CallArg& out);

  // The first component on the object at `path` whose type is `typeName` or derives from it; null
  // with `error` set when the object, the type or such a component does not exist.
  Component* resolve(const Scene& scene, std::string& error) const;
};

}  // namespace tri
