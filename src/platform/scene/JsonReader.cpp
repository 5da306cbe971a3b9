/*
 * Words a JSON value for error lines: strings and dumped numbers go through printable, so text
 * quoted from a file is escaped and cut before it reaches a message.
 */
#include "platform/scene/JsonReader.h"

namespace tri::loader {

std::string jsonKind(const json& v) {
  switch (v.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return v.get<bool>() ? "true" : "false";
    case json::value_t::string:
      return "the string \"" + printable(v.get_ref<const std::string&>()) + "\"";
    case json::value_t::array:
      return "a list of " + std::to_string(v.size());
    case json::value_t::object:
      return "an object";
    default:
      return printable(v.dump());
  }
}

}  // namespace tri::loader
