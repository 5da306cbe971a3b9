#include "platform/services/Prefs.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/core/EngineCore.h"
#include "platform/core/Log.h"

namespace tri {

namespace {

constexpr const char* kFileName = "prefs.json";
constexpr const char* kBadName = "prefs.json.bad";
// Temporaries carry a unique suffix so that two runs sharing a folder never write into each other's.
constexpr const char* kTempPrefix = "prefs.json.tmp.";

std::string errnoText() { return std::strerror(errno); }

// JSON text must be UTF-8; a key that is not cannot be stored, and would fail every later write.
bool storableKey(std::string_view key) {
  try {
    (void)nlohmann::json(std::string(key)).dump();
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

// A rename is only durable once the folder that holds the name is on disk too.
void syncFolder(const std::filesystem::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool writeAll(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

PrefsStore::PrefsStore(std::filesystem::path dataDir) : dir_(std::move(dataDir)), file_(dir_ / kFileName) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir_, ec)) return;
  // A run that died between writing a temporary and renaming it leaves that temporary behind.
  for (std::filesystem::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code entryEc;
    if (name.rfind(kTempPrefix, 0) == 0 && it->is_regular_file(entryEc)) std::filesystem::remove(it->path(), entryEc);
  }
  readFile();
}

void PrefsStore::readFile() {
  std::error_code ec;
  auto status = std::filesystem::status(file_, ec);
  if (!std::filesystem::exists(status)) return;

  std::string reason;
  std::map<std::string, int, std::less<>> loaded;
  if (!std::filesystem::is_regular_file(status)) {
    reason = "not a regular file";
  } else {
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    if (!in || in.bad()) {
      reason = "cannot be read: " + errnoText();
    } else {
      try {
        auto doc = nlohmann::json::parse(text.str());
        if (!doc.is_object()) {
          reason = std::string("the top level is ") + doc.type_name() + ", not an object";
        } else {
          for (const auto& [key, value] : doc.items()) {
            bool fits = false;
            if (value.is_number_unsigned()) {
              fits = value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max());
            } else if (value.is_number_integer()) {
              auto i = value.get<std::int64_t>();
              fits = i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max();
            }
            if (!fits) {
              // The key is quoted and escaped so that a key with a line break still makes one log line.
              reason = "the value of " + nlohmann::json(key).dump() + " is not a 32-bit integer";
              break;
            }
            loaded.emplace(key, static_cast<int>(value.get<std::int64_t>()));
          }
        }
      } catch (const nlohmann::json::exception& e) {
        reason = "not valid JSON: " + withoutJsonPrefix(e.what());
      }
    }
  }

  if (reason.empty()) {
    values_ = std::move(loaded);
    return;
  }
  // Keeping the broken file lets a player or a developer recover it; the next write would replace it.
  std::filesystem::rename(file_, dir_ / kBadName, ec);
  if (ec) {
    Debug::logWarning("prefs: " + file_.string() + " is unreadable (" + reason + "); could not keep it as " + kBadName +
                      " (" + ec.message() + "), starting from defaults");
    return;
  }
  syncFolder(dir_);
  Debug::logWarning("prefs: " + file_.string() + " is unreadable (" + reason + "); kept as " + kBadName +
                    ", starting from defaults");
}

int PrefsStore::getInt(std::string_view key, int defaultValue) const {
  auto it = values_.find(key);
  return it == values_.end() ? defaultValue : it->second;
}

bool PrefsStore::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void PrefsStore::setInt(std::string_view key, int value) {
  auto it = values_.find(key);
  if (it != values_.end() && it->second == value && !dirty_) return;
  values_.insert_or_assign(std::string(key), value);
  if (!storableKey(key)) {
    Debug::logError("prefs: a key that is not valid UTF-8 text cannot be saved; its value is kept for this run only");
    return;
  }
  std::string reason;
  if (writeFile(&reason)) {
    dirty_ = false;
    return;
  }
  dirty_ = true;
  Debug::logError("prefs: cannot write " + file_.string() + " (" + reason + "); the value is kept for this run only");
}

bool PrefsStore::writeFile(std::string* reason) const {
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  if (ec) {
    *reason = "cannot create the folder: " + ec.message();
    return false;
  }

  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, value] : values_)
    if (storableKey(key)) doc[key] = value;
  const std::string text = doc.dump(2) + "\n";

  std::string pattern = (dir_ / (std::string(kTempPrefix) + "XXXXXX")).string();
  std::vector<char> temp(pattern.begin(), pattern.end());
  temp.push_back('\0');
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    *reason = "cannot create a temporary file: " + errnoText();
    return false;
  }
  auto failWith = [&](const std::string& why) {
    *reason = why + ": " + errnoText();
    if (fd >= 0) ::close(fd);
    ::unlink(temp.data());
    return false;
  };
  // The new content must be on disk before the name points at it, or a crash could expose an empty file.
  if (!writeAll(fd, text)) return failWith("cannot write the temporary file");
  if (::fsync(fd) != 0) return failWith("cannot flush the temporary file");
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return failWith("cannot close the temporary file");
  if (::rename(temp.data(), file_.c_str()) != 0) return failWith("cannot replace the file");
  syncFolder(dir_);
  return true;
}

namespace {
PrefsStore& running() {
  PrefsStore* store = EngineCore::current().service<PrefsStore>();
  if (!store) throw std::logic_error("no engine is running");
  return *store;
}
}  // namespace

int Prefs::getInt(std::string_view key, int defaultValue) { return running().getInt(key, defaultValue); }

void Prefs::setInt(std::string_view key, int value) { running().setInt(key, value); }

bool Prefs::hasKey(std::string_view key) { return running().hasKey(key); }

std::filesystem::path defaultDataDir() {
  // A relative XDG_DATA_HOME is invalid by the base-directory rules and would depend on the working folder.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg == '/') return std::filesystem::path(xdg) / "trimorph";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".local/share/trimorph";
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir)
    return std::filesystem::path(pw->pw_dir) / ".local/share/trimorph";
  return std::filesystem::path(".local/share/trimorph");
}

}  // namespace tri
