/*
 * Turns one JSON value into a typed Value. element() switches on the field's kind, lets the helper
 * for that kind check and convert, and fills the matching members of the result. Helpers return no
 * error codes: fail() and wrongKind() throw LoadError with the label and the position text `w` in
 * front, so code after a check can rely on it. Templates and assets are fetched through assets_ on
 * the way, while object and component references leave as plain text for a later pass.
 */
#include "platform/scene/ValueReader.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "platform/core/Template.h"
#include "platform/scene/Assets.h"

namespace tri::loader {

// The texts complete the sentence "must be ..." in wrongKind(). The return after the switch serves
// a value outside the enumeration.
std::string kindName(FieldKind k) {
  switch (k) {
    case FieldKind::Bool:
      return "true or false";
    case FieldKind::Int:
      return "an integer";
    case FieldKind::Float:
      return "a number";
    case FieldKind::String:
      return "a string";
    case FieldKind::Vec3:
      return "[x, y, z]";
    case FieldKind::Color:
      return "[r, g, b], [r, g, b, a] or \"#RRGGBB\"";
    case FieldKind::Enum:
      return "one of its names";
    case FieldKind::Object:
      return "an object path or null";
    case FieldKind::Component:
      return "\"Path\", \"Path#Type\" or null";
    case FieldKind::Template:
      return "\"template:NAME\" or null";
    case FieldKind::Asset:
      return "\"asset:path/under/assets\" or null";
    case FieldKind::List:
      return "a list [ ... ]";
  }
  return "a value";
}

void ValueReader::wrongKind(const std::string& w, FieldKind k, const json& v) const {
  fail(w + ": must be " + kindName(k) + ", not " + jsonKind(v));
}

// Accepts integer and floating JSON numbers alike. Callers test is_number() first, because
// get<double>() on another kind throws the JSON library's own exception instead of LoadError.
double ValueReader::number(const json& v) { return v.get<double>(); }

// `limit` bounds the magnitude and is itself allowed. The test is done on the double before
// narrowing: with FLT_MAX as limit, 1e39 is refused here, whereas casting it to float would be
// undefined.
float ValueReader::finiteFloat(const json& v, const std::string& w, double limit) const {
  if (!v.is_number()) fail(w + ": must be a number, not " + jsonKind(v));
  double d = number(v);
  // The isfinite test is needed for NaN, which compares false with the limit and would otherwise
  // pass.
  if (!std::isfinite(d) || std::fabs(d) > limit)
    fail(w + ": " + printable(v.dump()) + " is out of range (at most " + printable(json(limit).dump()) + ")");
  return static_cast<float>(d);
}

// The limit applies to each component separately, not to the vector's length. An error names the
// field but not which component was bad.
Vector3 ValueReader::vec3(const json& v, const std::string& w, double limit) const {
  if (!v.is_array() || v.size() != 3) fail(w + ": must be [x, y, z], not " + jsonKind(v));
  return Vector3(finiteFloat(v[0], w, limit), finiteFloat(v[1], w, limit), finiteFloat(v[2], w, limit));
}

int ValueReader::hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Takes an array of 3 or 4 channels or a hex string of 6 or 8 digits. Without a fourth channel,
// alpha keeps the value a default Color has.
Color ValueReader::color(const json& v, const std::string& w) const {
  Color c;
  if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
    float* parts[4] = {&c.r, &c.g, &c.b, &c.a};
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (!v[i].is_number()) wrongKind(w, FieldKind::Color, v);
      double d = number(v[i]);
      // Written as a negated range test so that NaN fails it too.
      if (!(d >= 0 && d <= 1)) fail(w + ": colour channels run from 0 to 1, not " + printable(v[i].dump()));
      *parts[i] = static_cast<float>(d);
    }
    return c;
  }
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      float* parts[4] = {&c.r, &c.g, &c.b, &c.a};
      bool ok = true;
      // Pair p sits at characters 2p+1 and 2p+2, after the '#'. "#FF8000" has 7 characters, so p
      // runs from 0 to 2 and gives 255/255 = 1, 128/255 = about 0.502 and 0. With 9 characters p
      // also reaches 3, which is alpha.
      for (std::size_t p = 0; p * 2 + 1 < s.size(); ++p) {
        int hi = hexDigit(s[p * 2 + 1]), lo = hexDigit(s[p * 2 + 2]);
        if (hi < 0 || lo < 0)
          ok = false;
        else
          *parts[p] = static_cast<float>(hi * 16 + lo) / 255.0f;
      }
      if (ok) return c;
    }
  }
  // Reached by wrong array lengths, wrong string lengths and bad hex digits as well as by other
  // JSON kinds.
  wrongKind(w, FieldKind::Color, v);
}

// The JSON library keeps numbers in three forms: a parsed 5 is unsigned, -5 is signed and 5.0 is
// floating. Each form is range-checked in its own type before the cast to int.
int ValueReader::integer(const json& v, const std::string& w) const {
  // Must come before the signed test, since is_number_integer() is also true for unsigned values
  // and reading a huge one as int64 would change its value.
  if (v.is_number_unsigned()) {
    if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT32_MAX))
      fail(w + ": " + v.dump() + " is outside the 32-bit integer range");
    return static_cast<int>(v.get<std::uint64_t>());
  }
  if (v.is_number_integer()) {
    std::int64_t x = v.get<std::int64_t>();
    if (x < INT32_MIN || x > INT32_MAX) fail(w + ": " + v.dump() + " is outside the 32-bit integer range");
    return static_cast<int>(x);
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    // Whole floating values count as integers: 3.0 gives 3, while 2.5 falls through to the error
    // below. The range test precedes the cast because converting an out-of-range double to int is
    // undefined.
    if (std::isfinite(d) && d == std::floor(d)) {
      if (d < INT32_MIN || d > INT32_MAX) fail(w + ": " + v.dump() + " is outside the 32-bit integer range");
      return static_cast<int>(d);
    }
    fail(w + ": must be an integer, not " + v.dump());
  }
  wrongKind(w, FieldKind::Int, v);
}

// "prefix:rest" or null; returns false for null.
bool ValueReader::prefixed(const json& v, const std::string& w, FieldKind k, std::string_view prefix,
                           std::string& rest) const {
  // `rest` is left untouched for null.
  if (v.is_null()) return false;
  if (!v.is_string()) wrongKind(w, k, v);
  const std::string& s = v.get_ref<const std::string&>();
  // rfind with position 0 looks at the start of the string only. The size test refuses a bare
  // prefix such as "template:", so `rest` is not empty when true is returned.
  if (s.rfind(prefix, 0) != 0 || s.size() == prefix.size()) wrongKind(w, k, v);
  rest = s.substr(prefix.size());
  return true;
}

// Members that do not belong to ops.kind keep their defaults, so the reader of the result must go
// by the same kind. An enum shares `i` with integers.
Value ValueReader::element(const ElementOps& ops, const json& v, const std::string& w) {
  Value out;
  switch (ops.kind) {
    case FieldKind::Bool:
      if (!v.is_boolean()) wrongKind(w, ops.kind, v);
      out.b = v.get<bool>();
      break;
    case FieldKind::Int:
      out.i = integer(v, w);
      break;
    case FieldKind::Float:
      out.f = finiteFloat(v, w, FLT_MAX);
      break;
    case FieldKind::String:
      if (!v.is_string()) wrongKind(w, ops.kind, v);
      out.s = v.get<std::string>();
      break;
    case FieldKind::Vec3:
      out.v = vec3(v, w, FLT_MAX);
      break;
    case FieldKind::Color:
      out.c = color(v, w);
      break;
    case FieldKind::Enum: {
      std::string names;
      // Joined up front because several error lines below quote the list.
      for (const auto& [n, x] : ops.enumValues) names += (names.empty() ? "" : ", ") + n;
      if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        auto it =
            std::find_if(ops.enumValues.begin(), ops.enumValues.end(), [&](const auto& e) { return e.first == s; });
        if (it == ops.enumValues.end())
          fail(w + ": '" + printable(s) + "' is not one of " +
               (names.empty() ? "its values (it has no names)" : names));
        out.i = it->second;
      } else if (v.is_number()) {
        out.i = integer(v, w);
        // An enum without any registered names has nothing to compare with, so it accepts every
        // 32-bit integer.
        if (!ops.enumValues.empty() && std::none_of(ops.enumValues.begin(), ops.enumValues.end(),
                                                    [&](const auto& e) { return e.second == out.i; }))
          fail(w + ": " + std::to_string(out.i) + " is not one of its values (" + names + ")");
      } else {
        fail(w + ": must be " + (names.empty() ? std::string("an integer") : "one of " + names) + ", not " +
             jsonKind(v));
      }
      break;
    }
    case FieldKind::Object:
    case FieldKind::Component: {
      if (v.is_null()) {
        out.isNull = true;
        break;
      }
      if (!v.is_string() || v.get_ref<const std::string&>().empty()) wrongKind(w, ops.kind, v);
      const std::string& s = v.get_ref<const std::string&>();
      // Without this test, a template or asset reference put in the wrong field would be taken for
      // an object path and split below.
      if (s.rfind("template:", 0) == 0 || s.rfind("asset:", 0) == 0) wrongKind(w, ops.kind, v);
      auto hash = s.find('#');
      // Splits at the first '#': "Player/Gun#Weapon" gives path "Player/Gun" and type "Weapon".
      // With no '#', find returns npos, substr takes the whole text and refType stays empty.
      out.refPath = s.substr(0, hash);
      if (hash != std::string::npos) {
        if (ops.kind == FieldKind::Object)
          fail(w + ": refers to an object, so give its path without '#" + printable(s.substr(hash + 1)) + "'");
        out.refType = s.substr(hash + 1);
        // Both halves are required once a '#' is present, so "Gun#" and "#Weapon" are refused.
        if (out.refType.empty() || out.refPath.empty()) wrongKind(w, ops.kind, v);
      }
      break;
    }
    case FieldKind::Template: {
      std::string name, err;
      // Null leaves `templ` empty and does not set isNull, which this function sets just for
      // object and component references. Assets below behave the same way.
      if (!prefixed(v, w, ops.kind, "template:", name)) break;
      out.templ = assets_.loadTemplate(name, &err);
      if (!out.templ) fail(w + ": " + err);
      break;
    }
    case FieldKind::Asset: {
      std::string name, err;
      if (!prefixed(v, w, ops.kind, "asset:", name)) break;
      // ops.refType selects what kind of asset to load; the result is held as shared_ptr<void>, so
      // its type is known only through the field's description.
      out.asset = assets_.loadErased(ops.refType, name, &err);
      if (!out.asset) fail(w + ": " + err);
      break;
    }
    case FieldKind::List:
      // fail() throws, so no break is needed.
      fail(w + ": lists of lists cannot be loaded");
  }
  return out;
}

}  // namespace tri::loader
