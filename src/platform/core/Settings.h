#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tri {

// Read-only settings of the build (assets/settings.json). Keys are dotted paths ("physics.queriesHitTriggers").
// Every getter returns `fallback` when the key is absent or of another kind.
class Settings {
 public:
  Settings();
  // Parses `file`; nullopt with `error` set when it cannot be read or is not a JSON object.
  static std::optional<Settings> load(const std::filesystem::path& file, std::string* error);
  static std::optional<Settings> parse(std::string_view json, std::string* error);

  bool has(std::string_view key) const;
  int getInt(std::string_view key, int fallback) const;
  float getFloat(std::string_view key, float fallback) const;
  bool getBool(std::string_view key, bool fallback) const;
  std::string getString(std::string_view key, std::string fallback) const;
  std::vector<std::string> getStringList(std::string_view key) const;
  // The sub-object at `key` as JSON text ("{}" when absent), for subsystems with their own parser.
  std::string getJson(std::string_view key) const;

 private:
  static std::optional<Settings> fromText(std::string_view json, const std::string& label, std::string* error);
  struct Impl;
  std::shared_ptr<const Impl> impl_;
};

}  // namespace tri
