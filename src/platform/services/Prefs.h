#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace tri {

// Integers by string key, persisted in DATA_DIR/prefs.json. Every write goes through to disk at
// once by write-to-temporary, flush, rename: a crash at any moment leaves the old or the new file.
class PrefsStore {
 public:
  // Reads DATA_DIR/prefs.json when present. An unreadable or malformed file is moved aside to
  // prefs.json.bad and the store starts empty, with one warning line. Creates nothing until a write.
  explicit PrefsStore(std::filesystem::path dataDir);

  int getInt(std::string_view key, int defaultValue) const;
  bool hasKey(std::string_view key) const;
  // Stores and writes through; a failed write logs one error line and keeps the value in memory.
  void setInt(std::string_view key, int value);
  const std::filesystem::path& file() const { return file_; }

 private:
  void readFile();
  // Replaces prefs.json with the current values; false with `reason` set when it could not.
  bool writeFile(std::string* reason) const;
  std::filesystem::path dir_;
  std::filesystem::path file_;
  std::map<std::string, int, std::less<>> values_;
  // The last write failed, so the file lags behind memory even where a value is set again unchanged.
  bool dirty_ = false;
};

// The running engine's store, for components.
class Prefs {
 public:
  static int getInt(std::string_view key, int defaultValue);
  static void setInt(std::string_view key, int value);
  static bool hasKey(std::string_view key);
};

// $XDG_DATA_HOME/trimorph, else ~/.local/share/trimorph.
std::filesystem::path defaultDataDir();

}  // namespace tri
