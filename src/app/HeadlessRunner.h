#pragma once
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/InputScript.h"

namespace tri {

class Engine;
struct RunOptions;

// Steps the engine's frames without a window and plays an input script into them. Frames are
// counted from 0 over the whole run, so a scene load does not restart the script.
class HeadlessRunner {
 public:
  HeadlessRunner(Engine& engine, InputScript script);

  // Runs frames `0..frames-1` of `dt` real seconds each. Stops after the frame in which a `quit`
  // command ran or the game asked to quit. Returns the number of frames run.
  std::int64_t run(std::int64_t frames, float dt);

  // Applies, in file order, every command of `frame` before that frame's engine step. A command
  // that cannot be served logs one error line and the run goes on. True when one of them was `quit`.
  bool applyFrame(std::int64_t frame);

 private:
  void apply(const InputCommand& c);
  void call(const InputCommand& c);
  void touch(const InputCommand& c);
  void click(const InputCommand& c);
  void stick(const InputCommand& c);

  Engine& engine_;
  InputScript script_;
  std::size_t next_ = 0;  // first command not yet applied
};

// Plays a run in a window (the viewer) with the runner's script feeding its frames. Returns the
// exit code, or nullopt when no window can open here (no display): the run then goes on headless.
using WindowPlay = std::function<std::optional<int>(Engine&, HeadlessRunner&, const RunOptions&, std::ostream& err)>;

// The whole program behind main(): parses `args` (without the program name), prepares the
// engine, loads the scene and runs it, in `window` unless --headless is given or `window` is empty.
// Log lines go to standard output; messages about the run itself go to `err`. Returns the exit
// code: 0 done, 1 the engine or scene failed (or the autoplay gave up or the run ended before it
// won the last mission), 2 bad arguments or a bad input script.
int runTrimorph(const std::vector<std::string>& args, std::ostream& err, const WindowPlay& window = {});

}  // namespace tri
