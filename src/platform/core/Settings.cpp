/*
 * Turns a JSON document into an immutable settings object and answers typed queries on it by
 * dotted key. Text from a file or from the caller goes through one parse step, which rejects
 * malformed JSON, a top level that is not an object, and nesting beyond the depth cap. Each getter
 * then walks the stored tree afresh and checks the kind of the value it finds, so a bad entry
 * shows up as a fallback at the query, not as an error at load.
 */
#include "platform/core/Settings.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/FileRead.h"
#include "platform/core/JsonDepth.h"
#include "platform/core/Log.h"

namespace tri {

// The root starts as an empty object, so default-constructed settings answer queries with
// fallbacks.
struct Settings::Impl {
  nlohmann::json root = nlohmann::json::object();
};

namespace {

// Far beyond any real build's settings; a cap so a wrong path cannot fill memory.
constexpr std::size_t kMaxSettingsBytes = std::size_t{4} << 20;

// Walks "a.b.c" through nested objects; an empty key is the whole document.
const nlohmann::json* lookup(const nlohmann::json& root, std::string_view key) {
  const nlohmann::json* node = &root;
  if (key.empty()) return node;
  // For "a.b" the first pass takes "a" and leaves "b"; the second finds no dot and returns that
  // node. A member whose own name contains a dot can't be reached, since the key is always split
  // there.
  for (;;) {
    auto dot = key.find('.');
    std::string_view part = key.substr(0, dot);
    if (!node->is_object()) return nullptr;
    auto it = node->find(part);
    if (it == node->end()) return nullptr;
    node = &*it;
    if (dot == std::string_view::npos) return node;
    key.remove_prefix(dot + 1);
  }
}

constexpr std::size_t kMaxSettingsDepth = 64;

std::optional<nlohmann::json> parseNamed(std::string_view json, const std::string& name, std::string* error) {
  // `error` may be null, in which case only the nullopt reports the failure.
  auto fail = [&](const std::string& why) -> std::optional<nlohmann::json> {
    if (error) *error = "settings: " + name + ": " + why;
    return std::nullopt;
  };
  nlohmann::json root;
  try {
    root = nlohmann::json::parse(json.begin(), json.end());
  } catch (const nlohmann::json::exception& e) {
    return fail("not valid JSON (" + printable(withoutJsonPrefix(e.what()), 2 * kMaxQuotedText) + ")");
  }
  if (!root.is_object()) return fail("the top level must be a JSON object, found " + std::string(root.type_name()));
  // Sections are handed on as text (getJson), which recurses through them.
  if (jsonDeeperThan(root, kMaxSettingsDepth))
    return fail("nested deeper than " + std::to_string(kMaxSettingsDepth) + " levels");
  return root;
}

}  // namespace

Settings::Settings() : impl_(std::make_shared<const Impl>()) {}

std::optional<Settings> Settings::load(const std::filesystem::path& file, std::string* error) {
  std::string text;
  FileReadResult r = readRegularFile(file, kMaxSettingsBytes, text);
  const std::string name = printable(file.string(), kMaxQuotedText);
  if (!r.ok()) {
    if (error) *error = "settings: " + name + ": cannot be read (" + r.message + ")";
    return std::nullopt;
  }
  return fromText(text, name, error);
}

std::optional<Settings> Settings::parse(std::string_view json, std::string* error) {
  return fromText(json, "(text)", error);
}

std::optional<Settings> Settings::fromText(std::string_view json, const std::string& label, std::string* error) {
  auto root = parseNamed(json, label, error);
  if (!root) return std::nullopt;
  // Filled while still mutable, then held through a pointer to const, so copies of a Settings can
  // share one tree.
  auto impl = std::make_shared<Impl>();
  impl->root = std::move(*root);
  Settings s;
  s.impl_ = std::move(impl);
  return s;
}

// A member set to null counts as present, though the typed getters treat it as another kind.
bool Settings::has(std::string_view key) const { return lookup(impl_->root, key) != nullptr; }

int Settings::getInt(std::string_view key, int fallback) const {
  const auto* v = lookup(impl_->root, key);
  if (!v) return fallback;
  // Must come before the signed test, which also accepts unsigned values: read as int64,
  // 18446744073709551615 would turn into -1 and pass the range check.
  if (v->is_number_unsigned()) {
    auto u = v->get<std::uint64_t>();
    return u <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? static_cast<int>(u) : fallback;
  }
  if (v->is_number_integer()) {
    auto i = v->get<std::int64_t>();
    return i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max() ? static_cast<int>(i)
                                                                                        : fallback;
  }
  return fallback;
}

float Settings::getFloat(std::string_view key, float fallback) const {
  const auto* v = lookup(impl_->root, key);
  // Whole numbers are numbers too: "agentMaxSlope": 45 reads as 45.0.
  if (!v || !v->is_number()) return fallback;
  // Checked as a double: narrowing a number beyond a float's range is undefined.
  const double d = v->get<double>();
  // 1e39 is a valid double but exceeds the float range, so it gives the fallback.
  return std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max() ? static_cast<float>(d) : fallback;
}

bool Settings::getBool(std::string_view key, bool fallback) const {
  const auto* v = lookup(impl_->root, key);
  // No conversion: 1 or "true" gives the fallback.
  return v && v->is_boolean() ? v->get<bool>() : fallback;
}

std::string Settings::getString(std::string_view key, std::string fallback) const {
  const auto* v = lookup(impl_->root, key);
  return v && v->is_string() ? v->get<std::string>() : fallback;
}

std::vector<std::string> Settings::getStringList(std::string_view key) const {
  const auto* v = lookup(impl_->root, key);
  // Callers can't tell an absent key from an empty array.
  if (!v || !v->is_array()) return {};
  std::vector<std::string> out;
  out.reserve(v->size());
  for (const auto& item : *v) {
    // A list with a stray number is another kind, not a shorter list.
    if (!item.is_string()) return {};
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::string Settings::getJson(std::string_view key) const {
  const auto* v = lookup(impl_->root, key);
  // Whatever kind is found is dumped, so a number 45 gives "45"; an empty key gives the whole
  // document.
  return v ? v->dump() : std::string("{}");
}

}  // namespace tri
