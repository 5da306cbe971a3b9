/*
 * Turns the text of an input script into commands ordered by frame. load() reads the file under a
 * size cap and hands the text to parse(), which cuts it into lines, drops comments and blank
 * lines, and gives each remaining line to a LineParser that fills one InputCommand. The first bad
 * line discards the whole script, so a caller gets either every command or an error text. Lines
 * and words are views into the script text while parsing; what a command keeps as text for
 * messages is copied.
 */
#include "app/InputScript.h"

#include <algorithm>

#include "platform/core/CallTarget.h"
#include "platform/core/FileRead.h"
#include "platform/core/Log.h"
#include "platform/core/NumberText.h"

namespace tri {
namespace {

// Hours of scripted play fit in far less; the cap keeps a wrong path (a disk image, a log) out of memory.
constexpr std::size_t kMaxScriptBytes = std::size_t{16} << 20;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Also strips '\r', so a script with Windows line endings parses like any other. The result is a
// view into the same text.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (isBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (isBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A '#' only starts a comment where a word could begin: "Player#Health.Damage" keeps its '#'.
std::string_view stripComment(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] == '#' && (i == 0 || isBlank(s[i - 1]))) return s.substr(0, i);
  return s;
}

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isBlank(s[i])) ++i;
    std::size_t start = i;
    while (i < s.size() && !isBlank(s[i])) ++i;
    // Blanks at the end of the text leave i equal to start, and this test keeps them from adding
    // an empty word.
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

// Splits off the first word; `rest` is what follows it, trimmed.
std::string_view firstWord(std::string_view s, std::string_view& rest) {
  std::size_t i = 0;
  while (i < s.size() && !isBlank(s[i])) ++i;
  rest = trim(s.substr(i));
  return s.substr(0, i);
}

// The match is exact and case-sensitive: "Began" gives nullopt.
std::optional<TouchPhase> phaseNamed(std::string_view s) {
  if (s == "began") return TouchPhase::Began;
  if (s == "moved") return TouchPhase::Moved;
  if (s == "stationary") return TouchPhase::Stationary;
  if (s == "ended") return TouchPhase::Ended;
  if (s == "canceled") return TouchPhase::Canceled;
  return std::nullopt;
}

// Words of the script are quoted cut and with control bytes escaped: one bad line is one message line.
std::string q(std::string_view s) { return "'" + printable(s, kMaxQuotedText) + "'"; }

class LineParser {
 public:
  LineParser(InputCommand& cmd, std::string& error) : cmd_(cmd), error_(error) {}

  // Expects a trimmed, non-empty line. On failure cmd_ may already be partly filled, so the caller
  // must drop it.
  bool parse(std::string_view line) {
    std::string_view rest;
    std::string_view frameText = firstWord(line, rest);
    auto frame = text::parseInteger<std::int64_t>(frameText);
    if (!frame || *frame < 0) return fail("frame " + q(frameText) + " is not a whole number of 0 or more");
    cmd_.frame = *frame;
    std::string_view args;
    std::string_view command = firstWord(rest, args);
    if (command.empty()) return fail("a command is missing after the frame number");
    std::vector<std::string_view> w = words(args);

    if (command == "click") {
      cmd_.kind = InputCommand::Kind::Click;
      if (args.empty()) return fail("click needs an object path");
      // The path is all the text after the command, not one word, so an object name may contain
      // blanks.
      cmd_.path = std::string(args);
      return true;
    }
    if (command == "call") return parseCall(args);
    if (command == "quit") {
      cmd_.kind = InputCommand::Kind::Quit;
      if (w.size() == 1 && w[0] == "saved") {
        cmd_.afterSave = true;
        return true;
      }
      if (!w.empty()) return fail("quit takes nothing or 'saved'");
      return true;
    }
    if (command == "back") {
      cmd_.kind = InputCommand::Kind::Back;
      if (!w.empty()) return fail("back takes no arguments");
      return true;
    }
    if (command == "touch") {
      cmd_.kind = InputCommand::Kind::Touch;
      // The count is checked before w is indexed; the lines below rely on four words being there.
      if (w.size() != 4) return fail("touch needs <id> <began|moved|stationary|ended|canceled> <x> <y>");
      auto id = text::parseInteger<int>(w[0]);
      if (!id || *id < 0) return fail("touch id " + q(w[0]) + " is not a whole number of 0 or more");
      auto phase = phaseNamed(w[1]);
      if (!phase) return fail("touch phase " + q(w[1]) + " is not one of began, moved, stationary, ended, canceled");
      cmd_.touchId = *id;
      cmd_.phase = *phase;
      // For "12 touch 0 began 100 200" the words are 0, began, 100, 200, so reading two from index
      // 2 sets x to 100 and y to 200; z stays 0.
      return numbers(w, 2, 2, "touch position");
    }
    if (command == "stick") {
      // Tested before the count and the numbers, because "release" is a single word and would fail
      // both checks.
      if (!w.empty() && w[0] == "release") {
        cmd_.kind = InputCommand::Kind::StickRelease;
        if (w.size() != 1) return fail("stick release takes no further arguments");
        return true;
      }
      cmd_.kind = InputCommand::Kind::Stick;
      if (w.size() != 2) return fail("stick needs <h> <v> or 'release'");
      if (!numbers(w, 0, 2, "stick deflection")) return false;
      // Both ends are allowed: -1 and 1 pass, 1.5 fails. numbers() has already refused NaN and
      // infinity, which matters because NaN would slip through these comparisons.
      for (int i = 0; i < 2; ++i)
        if (cmd_.values[i] < -1.0f || cmd_.values[i] > 1.0f)
          return fail("stick deflection " + q(w[i]) + " is outside -1..1");
      return true;
    }
    if (command == "tilt") {
      cmd_.kind = InputCommand::Kind::Tilt;
      if (w.size() != 3) return fail("tilt needs <x> <y> <z>");
      return numbers(w, 0, 3, "tilt");
    }
    return fail("unknown command " + q(command) + " (expected click, call, back, touch, stick, tilt or quit)");
  }

 private:
  bool parseCall(std::string_view args) {
    cmd_.kind = InputCommand::Kind::Call;
    const std::string shape = "call needs <object path>#<Type>.<Operation> [<bool|int|float>]";
    if (args.empty()) return fail(shape);
    std::string why;
    // InputCommand derives from CallTarget, so the target is written straight into the command.
    if (!CallTarget::parse(args, cmd_, why)) return fail("call target " + why + "; " + shape);
    return true;
  }

  // Reads n words of w starting at `from` into values[0..n-1]. The caller must have checked that w
  // holds from + n words, and n can be at most 3, the size of values.
  bool numbers(const std::vector<std::string_view>& w, std::size_t from, int n, const char* what) {
    for (int i = 0; i < n; ++i) {
      auto v = text::parseFinite(w[from + i]);
      if (!v) return fail(std::string(what) + " " + q(w[from + i]) + " is not a finite number");
      cmd_.values[i] = *v;
    }
    return true;
  }

  // Returns false so that a caller can set the message and leave in one statement.
  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  InputCommand& cmd_;
  std::string& error_;
};

}  // namespace

std::optional<InputScript> InputScript::parse(std::string_view text, std::string_view label, std::string* error) {
  InputScript script;
  int lineNo = 0;
  std::size_t pos = 0;
  // pos moves to one past each newline, so the loop ends only when pos passes text.size(). A last
  // line without a newline is still read, and empty text makes one pass and gives a script without
  // commands.
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    pos = end + 1;
    // Counted before blank and comment lines are skipped, so the number matches what an editor
    // shows.
    ++lineNo;
    std::string_view line = trim(stripComment(raw));
    if (line.empty()) continue;
    InputCommand cmd;
    cmd.line = lineNo;
    cmd.text = std::string(line);
    std::string why;
    if (!LineParser(cmd, why).parse(line)) {
      if (error) *error = "input: " + std::string(label) + ":" + std::to_string(lineNo) + ": " + why;
      return std::nullopt;
    }
    script.commands.push_back(std::move(cmd));
  }
  // Runner walks the commands with one index that only moves forward, so they must be in frame
  // order. The sort is stable to keep file order within a frame: lines for frames 5, 2, 5 become
  // 2, then the first 5, then the second.
  std::stable_sort(script.commands.begin(), script.commands.end(),
                   [](const InputCommand& a, const InputCommand& b) { return a.frame < b.frame; });
  return script;
}

std::optional<InputScript> InputScript::load(const std::filesystem::path& file, std::string* error) {
  std::string content;
  FileReadResult r = readRegularFile(file, kMaxScriptBytes, content);
  const std::string name = printable(file.string(), kMaxQuotedText);
  if (!r.ok()) {
    if (error) *error = "input: " + name + ": " + r.message + "; check the path given to --input";
    return std::nullopt;
  }
  return parse(content, name, error);
}

}  // namespace tri
