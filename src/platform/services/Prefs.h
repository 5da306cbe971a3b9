#pragma once
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tri {

// Integers by string key, persisted in DATA_DIR/prefs.json.
//
// Writes change memory at once (every later read sees them); save() puts all changes made since the
// last save on disk together, by write-to-temporary, flush, rename, so a crash at any moment leaves
// the old or the new complete state and never half of the changes one frame made. The engine saves
// at the end of every frame, before a scene load and at quit.
//
// One run owns a data folder at a time (an flock on the folder). A store that cannot own it, or
// that found a prefs.json it could not read, keeps working in memory, never saves, and says so
// once. Only a file that was read whole and is not a JSON object is set aside (prefs.json.bad.N);
// one that cannot be read now is left exactly as it is. In a file that is an object, a key whose
// value is no 32-bit integer reads as absent (one warning names it) and every other key keeps its
// value; the file is not touched until the game saves, and the bad value is written back as it was
// until the game stores a new one, so a hand-mended file loses nothing.
class PrefsStore {
 public:
  // Reads DATA_DIR/prefs.json when present. Creates nothing until the first save with changes.
  explicit PrefsStore(std::filesystem::path dataDir);
  // Releases the folder; does not save (the engine saves before it drops the store).
  ~PrefsStore();
  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;

  int getInt(std::string_view key, int defaultValue) const;
  // A read of a key that may hold only `lowest` to `highest`: a stored value outside reads as
  // `defaultValue`, with one warning per key and run that names it. The stored value is kept.
  int getIntIn(std::string_view key, int defaultValue, int lowest, int highest) const;
  bool hasKey(std::string_view key) const;
  // Stores in memory; the next save() writes it.
  void setInt(std::string_view key, int value);

  // Writes the changes since the last save, if any, as one replace of the file. A failure logs one
  // error line (not again until the cause changes or a save succeeds) and keeps the changes for a
  // later save; a store that does not save keeps them for this run only. True when nothing is left
  // unsaved.
  bool save();
  // Changes that are not on disk (yet, or for good: see save()).
  bool hasUnsavedChanges() const { return pending_ || unstorable_; }
  // False once this run knows it will not save: another run owns the folder, or prefs.json could not be read.
  bool savesAllowed() const { return mode_ == Mode::Owner || mode_ == Mode::NotYetOwner; }
  // How many times this store has replaced prefs.json.
  int saveCount() const { return saves_; }
  const std::filesystem::path& file() const { return file_; }

  // Beyond this many set-aside broken files, the oldest that hold no progress (no key with a number
  // in them) are removed; one that may hold a player's progress is never removed.
  static constexpr int kMaxSetAsideFiles = 5;

 private:
  enum class Mode {
    NotYetOwner,  // the folder did not exist at start; the first save creates and locks it
    Owner,        // holds the folder's lock
    NotOwner,     // another run holds it, or saved here first: read-only
    Unreadable,   // prefs.json exists but could not be read: read-only, the file stays as it is
  };
  // Takes the folder's lock; false when another run holds it.
  bool lockFolder();
  void removeStaleTemporaries() const;
  void readFile();
  void pruneSetAside(const std::vector<std::pair<unsigned long, std::filesystem::path>>& kept) const;
  void setAside(const std::string& reason);
  void refuseSaves(Mode mode, const std::string& warning);
  // Replaces prefs.json with the current values; false with `reason` set when it could not.
  bool writeFile(std::string* reason) const;

  std::filesystem::path dir_;
  std::filesystem::path file_;
  std::map<std::string, int, std::less<>> values_;
  // Keys read from the file whose values are no 32-bit integer, as JSON text: written back as they
  // were until the game stores the key.
  std::map<std::string, std::string, std::less<>> unreadable_;
  // Keys whose out-of-range value a getIntIn() has already warned about in this run.
  mutable std::set<std::string, std::less<>> rangeWarned_;
  Mode mode_ = Mode::NotYetOwner;
  int lockFd_ = -1;
  bool pending_ = false;             // changes not on disk
  bool changedSinceFailure_ = true;  // a failed save is retried only after a new change
  bool unstorable_ = false;          // a key that JSON cannot hold was set: kept for this run only
  std::string lastFailure_;          // reason of the last failed save, so it is logged once
  int saves_ = 0;
};

// The running engine's store, for components.
class Prefs {
 public:
  static int getInt(std::string_view key, int defaultValue);
  static int getIntIn(std::string_view key, int defaultValue, int lowest, int highest);
  static void setInt(std::string_view key, int value);
  static bool hasKey(std::string_view key);
};

// $XDG_DATA_HOME/trimorph, else ~/.local/share/trimorph.
std::filesystem::path defaultDataDir();

}  // namespace tri
