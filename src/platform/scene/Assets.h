#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "platform/core/Reflection.h"

namespace tri {

// Loads and caches files under the assets folder. Every name is a relative path inside it;
// anything that would leave the folder (absolute, "..", backslashes, symlinks out) is refused.
class Assets {
 public:
  // Turns a file and its asset name into an asset; returns null and fills `error` on failure.
  using Loader = std::function<std::shared_ptr<void>(const std::filesystem::path& file, const std::string& name,
                                                     std::string& error)>;

  explicit Assets(std::filesystem::path root);
  const std::filesystem::path& root() const { return root_; }

  // Registers how assets of type A are loaded (once per type, process-wide).
  template <class A>
  static void registerLoader(
      std::string typeName,
      std::function<std::shared_ptr<A>(const std::filesystem::path&, const std::string&, std::string&)> loader) {
    registerErased(typeid(A), std::move(typeName),
                   [loader](const std::filesystem::path& f, const std::string& n, std::string& e) {
                     return std::static_pointer_cast<void>(loader(f, n, e));
                   });
  }
  static bool hasLoader(std::type_index type);
  // Reads a whole file for a loader (readRegularFile's rules: regular files only, at most `maxBytes`).
  // `error` carries no file name (the cache adds it).
  static bool readFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& text, std::string& error);
  static std::string typeName(std::type_index type);

  // Cached load of `name` as type A; null with `error` set when missing, unsafe or malformed.
  template <class A>
  std::shared_ptr<A> load(std::string_view name, std::string* error = nullptr) {
    return std::static_pointer_cast<A>(loadErased(typeid(A), name, error));
  }
  std::shared_ptr<void> loadErased(std::type_index type, std::string_view name, std::string* error);

  // Template assets/templates/NAME.json (cached). Templates that contain themselves are refused.
  TemplateRef loadTemplate(std::string_view name, std::string* error);

  // Safe join of `name` under the root; nullopt with `error` when it would leave the folder.
  std::optional<std::filesystem::path> resolve(std::string_view name, std::string* error) const;
  // True for names made only of letters, digits, '_', '-', '.', ' ' and '/' separators with no
  // empty, "." or ".." segment.
  static bool isSafeRelativeName(std::string_view name);

 private:
  static void registerErased(std::type_index type, std::string typeName, Loader loader);
  std::filesystem::path root_;
  std::unordered_map<std::string, std::shared_ptr<void>> cache_;  // key: type name + '\n' + asset name
  std::unordered_map<std::string, TemplateRef> templates_;
  std::vector<std::string> templatesLoading_;
};

}  // namespace tri
