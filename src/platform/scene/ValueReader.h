#pragma once
// Converts the JSON value of a reflected field into its typed value: bool, int32, float, vec3,
// colour, enum (by name or value), string, and references written as text (object paths,
// "Path#Type", "template:NAME", "asset:path"). Each conversion checks kind and range and stops the
// load at the first bad value with an error that says where it is and what was expected.
// Templates and assets are loaded here; object and component references are only split into path
// and type, since they can point anywhere in the file and are resolved once it is all described.
// Assumes the document came from DomBuilder (no duplicate keys, bounded depth).
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Math.h"
#include "platform/core/Reflection.h"
#include "platform/scene/JsonReader.h"

namespace tri {
class Assets;
}

namespace tri::loader {

// Thrown inside the loader to stop at the first problem; never escapes it.
struct LoadError {
  std::string message;
};

struct ObjDesc;

// One value of a field, already converted; references are resolved in a second pass.
struct Value {
  bool b = false;
  int i = 0;
  float f = 0;
  std::string s;
  Vector3 v{0, 0, 0};
  Color c;
  TemplateRef templ;
  std::shared_ptr<void> asset;
  bool isNull = false;
  std::string refPath, refType;
  ObjDesc* target = nullptr;
  int targetComp = -1;  // index into the target's components; -1: its Transform
};

// What a field of kind `k` accepts, for error lines.
std::string kindName(FieldKind k);

class ValueReader {
 public:
  // `label` starts every error ("scene: Gameplay.json"); both must outlive the reader.
  ValueReader(Assets& assets, const std::string& label) : assets_(assets), label_(label) {}

  [[noreturn]] void wrongKind(const std::string& w, FieldKind k, const json& v) const;
  static double number(const json& v);
  float finiteFloat(const json& v, const std::string& w, double limit) const;
  Vector3 vec3(const json& v, const std::string& w, double limit) const;
  static int hexDigit(char c);
  Color color(const json& v, const std::string& w) const;
  int integer(const json& v, const std::string& w) const;
  bool prefixed(const json& v, const std::string& w, FieldKind k, std::string_view prefix, std::string& rest) const;
  Value element(const ElementOps& ops, const json& v, const std::string& w);

 private:
  [[noreturn]] void fail(const std::string& what) const { throw LoadError{label_ + ": " + what}; }

  Assets& assets_;
  const std::string& label_;
};

}  // namespace tri::loader
