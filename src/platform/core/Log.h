#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tri {

enum class LogLevel { Info, Warning, Error };

// Longest line the log writes; the rest is cut (ending in "...").
inline constexpr std::size_t kMaxLogLineBytes = std::size_t{16} << 10;

// The game's log: one line per call, written exactly as given (no prefix, no timestamp) so tools
// and tests can match the lines. By default lines go to standard output. A control byte in a line,
// and any byte that is not part of well-formed UTF-8, is written as \xNN and a line over
// kMaxLogLineBytes is cut, so no text can split or forge a line and every line is valid UTF-8.
namespace Debug {
void log(std::string_view text);
void logWarning(std::string_view text);
void logError(std::string_view text);
}  // namespace Debug

// `text` with control characters and bytes that are not well-formed UTF-8 written as \xNN (valid
// UTF-8 passes as it is), cut after at most `maxLength` bytes of `text`, never inside a character
// (then ending in "..."): text from files or the command line can never break or forge a log line.
std::string printable(std::string_view text, std::size_t maxLength = std::string_view::npos);

// How much of a name, path or line from outside a message quotes; the rest is cut.
inline constexpr std::size_t kMaxQuotedText = 160;

// The message of a JSON library error without the library's "[json.exception.NAME] " prefix.
std::string withoutJsonPrefix(std::string message);

using LogSink = std::function<void(LogLevel, const std::string&)>;

// Replaces the process's log sink; returns the previous one. An empty sink restores stdout.
LogSink setLogSink(LogSink sink);

// Collects every line logged while it lives (and still forwards nothing to stdout); for tests.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  struct Line {
    LogLevel level;
    std::string text;
  };
  const std::vector<Line>& lines() const { return lines_; }
  // Number of lines whose text equals `text` exactly.
  int count(std::string_view text) const;
  // Number of lines containing `fragment`.
  int countContaining(std::string_view fragment) const;
  int errors() const;
  int warnings() const;
  bool has(std::string_view text) const { return count(text) > 0; }
  void clear() { lines_.clear(); }
  // All lines, one per row; handy in assertion messages.
  std::string dump() const;

 private:
  std::vector<Line> lines_;
  LogSink previous_;
};

}  // namespace tri
