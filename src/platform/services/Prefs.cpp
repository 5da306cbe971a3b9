#include "platform/services/Prefs.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/core/Compat.h"
#include "platform/core/EngineCore.h"
#include "platform/core/FileRead.h"
#include "platform/core/JsonDepth.h"
#include "platform/core/Log.h"

namespace tri {

namespace {

constexpr const char* kFileName = "prefs.json";
// Set-aside broken files are prefs.json.bad.1, .2, ...: an older one is never overwritten.
constexpr const char* kBadPrefix = "prefs.json.bad.";
// The game stores a few dozen keys; anything near this is not a preference file of ours.
constexpr std::size_t kMaxFileBytes = std::size_t{4} << 20;
// Temporaries carry a unique suffix so that two runs sharing a folder never write into each other's.
constexpr const char* kTempPrefix = "prefs.json.tmp.";

std::string errnoText() { return std::strerror(errno); }

// Paths come from the command line or the environment: quoted safely, cut when very long.
std::string shown(const std::filesystem::path& p) { return printable(p.string(), kMaxQuotedText); }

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

// The value of a key when it is one the store can hold: a whole number in the 32-bit range.
std::optional<int> int32Of(const nlohmann::json& value) {
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return static_cast<int>(u);
  } else if (value.is_number_integer()) {
    const auto i = value.get<std::int64_t>();
    if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max()) return static_cast<int>(i);
  }
  return std::nullopt;
}

// Quoted and escaped so that a key with a line break still makes one log line.
std::string quotedKey(std::string_view key) {
  return printable(nlohmann::json(std::string(key)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                   kMaxQuotedText);
}

constexpr int kMaxKeyWarnings = 8;
constexpr std::size_t kMaxKeptDepth = 64;


// Whether a broken file may still hold some of a player's progress: a quoted key followed by a
// number, the shape every saved value has. A file without one (empty, a stray list, garbage) holds
// nothing a player could want back.
bool mayHoldProgress(const std::filesystem::path& file) {
  std::string text;
  FileReadResult read = readRegularFile(file, kMaxFileBytes, text);
  // What cannot be looked at is treated as precious.
  if (!read.ok()) return read.kind != FileReadError::Missing;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '"' || i == 0) continue;
    // A closing quote: skip blanks and the colon, then look for a digit or a minus sign before one.
    std::size_t j = i + 1;
    while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j]))) ++j;
    if (j >= text.size() || text[j] != ':') continue;
    ++j;
    while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j]))) ++j;
    if (j < text.size() && text[j] == '-') ++j;
    if (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) return true;
  }
  return false;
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
  if (!std::filesystem::is_directory(dir_, ec)) return;  // a first run: the first save makes the folder
  mode_ = lockFolder() ? Mode::Owner : Mode::NotOwner;
  if (mode_ == Mode::Owner) removeStaleTemporaries();
  readFile();
  if (mode_ == Mode::NotOwner)
    Debug::logWarning("prefs: another run is using " + shown(dir_) +
                      "; this run reads the saved progress but will not save any");
}

PrefsStore::~PrefsStore() {
  if (lockFd_ >= 0) ::close(lockFd_);
}

bool PrefsStore::lockFolder() {
  int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;  // nothing to lock with; a save will say what is wrong with the folder
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK;
    ::close(fd);
    // A file system without locks cannot tell runs apart; saving is still better than never saving.
    return !busy;
  }
  lockFd_ = fd;
  return true;
}

void PrefsStore::removeStaleTemporaries() const {
  // Only a run that holds the lock writes temporaries, so with the lock held every one left is
  // from a run that died between writing it and renaming it.
  if (lockFd_ < 0) return;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code entryEc;
    if (name.rfind(kTempPrefix, 0) == 0 && it->is_regular_file(entryEc)) std::filesystem::remove(it->path(), entryEc);
  }
}

void PrefsStore::readFile() {
  std::string text;
  FileReadResult read = readRegularFile(file_, kMaxFileBytes, text);
  if (read.kind == FileReadError::Missing) return;
  if (!read.ok()) {
    // Permissions or a failing disk may be passing troubles: the progress in it must survive them.
    refuseSaves(Mode::Unreadable, "prefs: " + shown(file_) + " cannot be read (" + read.message +
                                      "); it is left as it is and this run starts from defaults without saving");
    return;
  }

  std::string reason;
  std::map<std::string, int, std::less<>> loaded;
  std::map<std::string, std::string, std::less<>> unreadable;
  try {
    auto doc = nlohmann::json::parse(text);
    if (!doc.is_object()) {
      reason = std::string("the top level is ") + doc.type_name() + ", not an object";
    } else {
      for (const auto& [key, value] : doc.items()) {
        if (std::optional<int> v = int32Of(value)) {
          loaded.insert_or_assign(key, *v);
          unreadable.erase(key);
        } else {
          // Writing a value out recurses through it; one nested beyond reason is shown as what it
          // is and dropped at the next save rather than risk the stack.
          unreadable.insert_or_assign(key, jsonDeeperThan(value, kMaxKeptDepth) ? std::string()
                                                                                   : value.dump());
          loaded.erase(key);
        }
      }
    }
  } catch (const nlohmann::json::exception& e) {
    reason = "not valid JSON: " + withoutJsonPrefix(e.what());
  }
  if (reason.empty()) {
    values_ = std::move(loaded);
    unreadable_ = std::move(unreadable);
    // One line per key, so a player (or a tool) can mend exactly that value; a file of nothing but
    // bad values still makes a handful of lines, not thousands.
    int told = 0;
    for (const auto& [key, value] : unreadable_) {
      if (++told > kMaxKeyWarnings) break;
      Debug::logWarning("prefs: " + quotedKey(key) + " in " + shown(file_) + " holds " +
                        (value.empty() ? std::string("lists or objects nested too deep to keep")
                                       : printable(value, kMaxQuotedText)) +
                        ", not a 32-bit integer; it reads as unset, every other key keeps its value");
    }
    if (unreadable_.size() > static_cast<std::size_t>(kMaxKeyWarnings))
      Debug::logWarning("prefs: " + std::to_string(unreadable_.size() - kMaxKeyWarnings) + " more keys in " +
                        shown(file_) + " hold no 32-bit integer; they read as unset");
    return;
  }
  if (mode_ != Mode::Owner) {
    // The run that owns the folder decides what happens to the file.
    Debug::logWarning("prefs: " + shown(file_) + " is not a valid preference file (" + printable(reason) +
                      "); starting from defaults");
    return;
  }
  setAside(reason);
}

void PrefsStore::setAside(const std::string& why) {
  // The parser's message quotes the bytes it stopped at.
  const std::string reason = printable(why, 2 * kMaxQuotedText);
  std::error_code ec;
  // Numbers only grow, so a newer broken file never takes the name of an older one.
  std::vector<std::pair<unsigned long, std::filesystem::path>> kept;
  for (std::filesystem::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= std::strlen(kBadPrefix) || name.rfind(kBadPrefix, 0) != 0) continue;
    const std::string digits = name.substr(std::strlen(kBadPrefix));
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    kept.emplace_back(std::stoul(digits), it->path());
  }
  std::sort(kept.begin(), kept.end());
  unsigned long number = kept.empty() ? 1 : kept.back().first + 1;
  std::string keptAs, failure;
  for (int attempt = 0; attempt < 100 && keptAs.empty(); ++attempt, ++number) {
    const std::filesystem::path target = dir_ / (kBadPrefix + std::to_string(number));
    if (::renameat2(AT_FDCWD, file_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      keptAs = target.filename().string();
      kept.emplace_back(number, target);
    } else if (errno == EINVAL &&
               ::link(file_.c_str(), target.c_str()) == 0) {  // a file system without RENAME_NOREPLACE
      ::unlink(file_.c_str());
      keptAs = target.filename().string();
      kept.emplace_back(number, target);
    } else if (errno != EEXIST) {
      failure = errnoText();
      break;
    }
  }
  if (keptAs.empty()) {
    if (failure.empty()) failure = "no free name";
    refuseSaves(Mode::Unreadable, "prefs: " + shown(file_) + " is not a valid preference file (" + reason +
                                      "); it could not be kept aside (" + failure +
                                      "), so it is left as it is and this run starts from defaults without saving");
    return;
  }
  pruneSetAside(kept);
  syncFolder(dir_);
  Debug::logWarning("prefs: " + shown(file_) + " is not a valid preference file (" + reason + "); kept as " + keptAs +
                    ", starting from defaults");
}

void PrefsStore::pruneSetAside(const std::vector<std::pair<unsigned long, std::filesystem::path>>& kept) const {
  // Oldest first; the file just set aside is the newest and always stays.
  std::size_t count = kept.size();
  for (std::size_t i = 0; i + 1 < kept.size() && count > static_cast<std::size_t>(kMaxSetAsideFiles); ++i) {
    if (mayHoldProgress(kept[i].second)) continue;
    std::error_code ec;
    if (std::filesystem::remove(kept[i].second, ec)) --count;
  }
}

void PrefsStore::refuseSaves(Mode mode, const std::string& warning) {
  mode_ = mode;
  Debug::logWarning(warning);
}

int PrefsStore::getInt(std::string_view key, int defaultValue) const {
  auto it = values_.find(key);
  return it == values_.end() ? defaultValue : it->second;
}

int PrefsStore::getIntIn(std::string_view key, int defaultValue, int lowest, int highest) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  if (it->second >= lowest && it->second <= highest) return it->second;
  if (rangeWarned_.insert(std::string(key)).second) {
    std::string range;
    if (highest == std::numeric_limits<int>::max())
      range = std::to_string(lowest) + " or more";
    else if (highest == lowest + 1)
      range = std::to_string(lowest) + " or " + std::to_string(highest);
    else
      range = std::to_string(lowest) + " to " + std::to_string(highest);
    Debug::logWarning("prefs: stored " + quotedKey(key) + " " + std::to_string(it->second) +
                      " is outside what it may hold (" + range + "); it reads as " + std::to_string(defaultValue) +
                      " and the stored value is kept");
  }
  return defaultValue;
}

bool PrefsStore::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void PrefsStore::setInt(std::string_view key, int value) {
  auto it = values_.find(key);
  if (it != values_.end() && it->second == value) {
    // The same value again still asks for a save that failed before to be tried again.
    if (pending_) changedSinceFailure_ = true;
    return;
  }
  values_.insert_or_assign(std::string(key), value);
  if (auto bad = unreadable_.find(key); bad != unreadable_.end()) unreadable_.erase(bad);
  if (!storableKey(key)) {
    unstorable_ = true;
    Debug::logError("prefs: a key that is not valid UTF-8 text cannot be saved; its value is kept for this run only");
    return;
  }
  pending_ = true;
  changedSinceFailure_ = true;
}

bool PrefsStore::save() {
  if (!pending_) return !unstorable_;
  if (!savesAllowed() || !changedSinceFailure_) return false;
  auto fail = [this](const std::string& reason) {
    changedSinceFailure_ = false;
    if (reason != lastFailure_)
      Debug::logError("prefs: cannot save " + shown(file_) + " (" + reason +
                      "); the changes are kept for this run and saved once it works again");
    lastFailure_ = reason;
    return false;
  };
  if (mode_ == Mode::NotYetOwner) {
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    if (ec) return fail("cannot create the folder: " + ec.message());
    if (!lockFolder()) {
      refuseSaves(Mode::NotOwner, "prefs: another run is using " + shown(dir_) + "; this run will not save");
      return false;
    }
    if (std::filesystem::exists(std::filesystem::symlink_status(file_, ec))) {
      // The run that wrote it may come back; this one must not hold the folder it will not save in.
      if (lockFd_ >= 0) ::close(lockFd_);
      lockFd_ = -1;
      refuseSaves(Mode::NotOwner, "prefs: another run saved progress in " + shown(dir_) +
                                      " after this one started; this run will not save over it");
      return false;
    }
    mode_ = Mode::Owner;
    removeStaleTemporaries();
  }
  std::string reason;
  if (!writeFile(&reason)) return fail(reason);
  pending_ = false;
  lastFailure_.clear();
  ++saves_;
  return !unstorable_;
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
  for (const auto& [key, value] : unreadable_)
    if (auto v = nlohmann::json::parse(value, nullptr, false); !value.empty() && !v.is_discarded() && !doc.contains(key))
      doc[key] = std::move(v);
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

int Prefs::getIntIn(std::string_view key, int defaultValue, int lowest, int highest) {
  return running().getIntIn(key, defaultValue, lowest, highest);
}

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
