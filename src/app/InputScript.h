#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/CallTarget.h"
#include "platform/present/Input.h"

namespace tri {

// One timed input of a script line:
//   <frame> click <object path>
//   <frame> call <object path>#<Type>.<Operation> [<bool|int|float>]
//   <frame> back
//   <frame> touch <id> <began|moved|stationary|ended|canceled> <x> <y>
//   <frame> stick <h> <v>      |   <frame> stick release
//   <frame> tilt <x> <y> <z>
//   <frame> quit               ends the run after this frame's input
//   <frame> quit saved         ends the run right after the first frame, from this one on, whose end
//                              saved progress (so a job ends on its saved outcome, not on a frame count)
// The call target (CallTarget) holds the path of Click and the whole target of Call.
struct InputCommand : CallTarget {
  enum class Kind { Click, Call, Back, Touch, Stick, StickRelease, Tilt, Quit };
  std::int64_t frame = 0;  // counted from 0 over the whole run, across scene loads
  Kind kind = Kind::Back;
  int line = 0;      // 1-based line in the script, for messages
  std::string text;  // the line as written, without its comment, for messages

  int touchId = 0;                       // Touch
  TouchPhase phase = TouchPhase::Began;  // Touch
  Vector3 values{0, 0, 0};               // Touch: (x, y, -); Stick: (h, v, -); Tilt: (x, y, z)
  bool afterSave = false;                // Quit: wait for the next save
};

// A parsed script: the commands sorted by frame, lines of one frame in file order.
struct InputScript {
  std::vector<InputCommand> commands;

  // Parses a whole script; on the first bad line returns nullopt and sets `error` to
  // "input: LABEL:LINE: what is wrong". '#' at the start of a line or after a blank starts a comment.
  static std::optional<InputScript> parse(std::string_view text, std::string_view label, std::string* error);
  // Reads and parses `file` (which is named in messages as given).
  static std::optional<InputScript> load(const std::filesystem::path& file, std::string* error);
};

}  // namespace tri
