/*
 * Turns asset names into files under the root, reads them through a loader chosen by C++ type, and
 * caches what succeeds. The loader table is shared by the whole process behind a mutex, while the
 * two caches and the stack of templates being loaded belong to one Assets object. Both load paths
 * consult their cache before touching the disk and store only finished results, so a failed load
 * is tried afresh on the next call.
 */
#include "platform/scene/Assets.h"

#include <cxxabi.h>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <system_error>

#include "platform/core/FileRead.h"
#include "platform/core/Template.h"
#include "platform/scene/LoaderInternal.h"

namespace tri {

namespace {

struct LoaderEntry {
  std::string typeName;
  Assets::Loader load;
};

struct LoaderTable {
  std::mutex mutex;
  // Keyed by the asset's C++ type, which is what lets load<A> cast the shared_ptr<void> it gets
  // back to A.
  std::unordered_map<std::type_index, LoaderEntry> byType;
};

LoaderTable& loaders() {
  static LoaderTable* table = new LoaderTable();  // never freed: registrations live as long as the process
  return *table;
}

bool isNameChar(char c) {
  // Written out as ASCII ranges because isalnum depends on the locale; the bytes of accented
  // letters in UTF-8 are refused.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || c == ' ';
}

// Removes the template from the loading stack however its load ends.
struct LoadingGuard {
  std::vector<std::string>& stack;
  ~LoadingGuard() { stack.pop_back(); }
};

}  // namespace

Assets::Assets(std::filesystem::path root) : root_(std::move(root)) {}

void Assets::registerErased(std::type_index type, std::string typeName, Loader loader) {
  LoaderTable& t = loaders();
  std::lock_guard lock(t.mutex);
  // Registration functions run more than once (each engine, each test); the first one stands.
  t.byType.try_emplace(type, LoaderEntry{std::move(typeName), std::move(loader)});
}

bool Assets::readFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& text, std::string& error) {
  FileReadResult r = readRegularFile(file, maxBytes, text);
  if (!r.ok()) error = r.message;
  return r.ok();
}

bool Assets::hasLoader(std::type_index type) {
  LoaderTable& t = loaders();
  std::lock_guard lock(t.mutex);
  return t.byType.count(type) != 0;
}

// Finds a name for messages in three steps: the one given at registration, then the reflected
// component name, then the demangled C++ name. The inner block releases the table's mutex before
// the later steps run.
std::string Assets::typeName(std::type_index type) {
  {
    LoaderTable& t = loaders();
    std::lock_guard lock(t.mutex);
    auto it = t.byType.find(type);
    if (it != t.byType.end()) return it->second.typeName;
  }
  if (const TypeInfo* info = TypeRegistry::find(type)) return info->name();
  int status = 0;
  // The returned buffer is allocated with malloc and belongs to the caller, hence std::free below.
  // On failure it is null, which std::free accepts, and the raw type name is used.
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  return out;
}

bool Assets::isSafeRelativeName(std::string_view name) {
  if (name.empty()) return false;
  std::size_t start = 0;
  // The comparison is <= so that a trailing slash is caught: for "a/" start becomes 2, equal to
  // the size, and the last segment is empty.
  while (start <= name.size()) {
    std::size_t slash = name.find('/', start);
    std::string_view seg = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    if (!std::all_of(seg.begin(), seg.end(), isNameChar)) return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

// The early tests overlap with isSafeRelativeName on purpose of the message: each names one exact
// mistake, and the general test afterwards catches the remaining characters. Only then is the file
// system asked where the path leads.
std::optional<std::filesystem::path> Assets::resolve(std::string_view name, std::string* error) const {
  auto refuse = [&](const std::string& why) -> std::optional<std::filesystem::path> {
    if (error) *error = "assets: '" + loader::printable(name) + "' " + why;
    return std::nullopt;
  };
  if (name.empty()) return refuse("is empty; name a file under the assets folder");
  if (name.find('\0') != std::string_view::npos) return refuse("contains a NUL byte");
  if (name.find('\\') != std::string_view::npos) return refuse("contains a backslash; separate folders with '/'");
  if (name.front() == '/') return refuse("is absolute; give a path relative to the assets folder");
  for (std::size_t start = 0;;) {
    std::size_t slash = name.find('/', start);
    std::string_view seg = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (seg.empty()) return refuse("has an empty folder name ('//' or a trailing '/')");
    if (seg == "..") return refuse("leaves the assets folder ('..')");
    if (seg == ".") return refuse("has a '.' folder; give the plain path");
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (!isSafeRelativeName(name)) return refuse("may only use letters, digits, '_', '-', '.', ' ' and '/' separators");

  std::error_code ec;
  std::filesystem::path root = std::filesystem::canonical(root_, ec);
  if (ec) return refuse("cannot be looked up: the assets folder '" + root_.string() + "' is missing");
  // Follows links in the part of the path that exists and accepts a missing rest, so a name with
  // no file behind it still resolves; loadErased reports that case itself.
  std::filesystem::path full = std::filesystem::weakly_canonical(root / std::filesystem::path(std::string(name)), ec);
  if (ec) return refuse("cannot be looked up (" + ec.message() + ")");
  // A symlink on the way may point anywhere; what counts is where the path really ends up.
  auto [r, f] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
  // Compared folder by folder rather than as text, so a root of /data/assets does not match
  // /data/assets2/x. Stopping before the root's end means that the path left it; a path that ends
  // there is the root itself, which is no asset.
  if (r != root.end() || f == full.end()) return refuse("leads outside the assets folder (through a link)");
  return full;
}

std::shared_ptr<void> Assets::loadErased(std::type_index type, std::string_view name, std::string* error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<void> {
    if (error) *error = why;
    return nullptr;
  };
  // The loader is copied out so that it runs with the mutex released. One that loads a further
  // asset would otherwise lock the same mutex twice on one thread.
  Loader load;
  std::string tname;
  {
    LoaderTable& t = loaders();
    std::lock_guard lock(t.mutex);
    if (auto it = t.byType.find(type); it != t.byType.end()) {
      load = it->second.load;
      tname = it->second.typeName;
    }
  }
  if (!load) return fail("assets: no loader is registered for " + typeName(type) + " assets");
  // The mangled name: unique even if two asset types were registered under one display name.
  std::string key = std::string(type.name()) + '\n' + std::string(name);
  // A hit hands out the same shared object without looking at the disk, so later changes to the
  // file go unnoticed.
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;

  std::string why;
  auto file = resolve(name, &why);
  if (!file) return fail(why);
  std::error_code ec;
  // The error_code form does not throw; a missing file comes back as a not-found status, which the
  // next test turns into a message.
  auto status = std::filesystem::status(*file, ec);
  if (!std::filesystem::exists(status))
    return fail("assets: '" + loader::printable(name) + "' does not exist under the assets folder");
  if (!std::filesystem::is_regular_file(status))
    return fail("assets: '" + loader::printable(name) + "' is not a regular file");

  std::shared_ptr<void> asset;
  try {
    asset = load(*file, std::string(name), why);
  } catch (const std::exception& e) {
    // A loader may fail by returning null or by throwing a std::exception; both end in the same
    // message below.
    asset = nullptr;
    why = e.what();
  }
  if (!asset) {
    if (why.empty()) why = "could not be read";
    return fail("assets: " + tname + " '" + loader::printable(name) + "': " + why);
  }
  cache_.emplace(std::move(key), asset);
  return asset;
}

TemplateRef Assets::loadTemplate(std::string_view name, std::string* error) {
  auto fail = [&](const std::string& why) -> TemplateRef {
    if (error) *error = why;
    return {};
  };
  std::string n(name);
  if (!loader::isValidFileStem(n))
    return fail("template: '" + loader::printable(n) +
                "' is not a valid template name; use letters, digits, '_' and '-'");
  if (auto it = templates_.find(n); it != templates_.end()) return it->second;

  // A template being built is on the stack but not yet in the cache. If a contains b and b asks
  // for a, the stack holds a and b, and the message shows a -> b -> a.
  if (std::find(templatesLoading_.begin(), templatesLoading_.end(), n) != templatesLoading_.end()) {
    std::string chain;
    for (auto it = std::find(templatesLoading_.begin(), templatesLoading_.end(), n); it != templatesLoading_.end();
         ++it)
      chain += *it + " -> ";
    return fail("template: '" + n + "' contains itself (" + chain + n + ")");
  }
  // Bounds the recursion for long chains that never repeat a name, which the test above lets
  // through.
  if (templatesLoading_.size() >= loader::kMaxTemplateNesting)
    return fail("template: '" + n + "' is nested more than " + std::to_string(loader::kMaxTemplateNesting) +
                " templates deep");

  std::string label = "template: " + n + ".json";
  std::string text, why;
  if (!loader::readAssetText(*this, "templates/" + n + ".json", text, why)) return fail(label + ": " + why);

  templatesLoading_.push_back(n);
  loader::TreeResult built;
  {
    // The guard pops the last entry, so it must follow the push directly. Its scope ends before
    // the result is examined, so the name is off the stack on success, failure or an exception.
    LoadingGuard guard{templatesLoading_};
    built = loader::buildFromText(*this, loader::SourceKind::Template, label, text, n, -1, /*inert*/ true);
  }
  if (!built.scene) return fail(built.error);
  // The root is a bare pointer that goes along with the scene, whose ownership passes to the
  // TemplateAsset; the two must be handed over together.
  GameObject* root = built.root;
  TemplateRef ref(std::make_shared<const TemplateAsset>(n, std::move(built.scene), root));
  templates_.emplace(n, ref);
  return ref;
}

}  // namespace tri
