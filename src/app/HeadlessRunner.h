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
  // command ran or the game asked to quit, and after the first frame that saved progress once a
  // `quit saved` ran (or waitForSave() was called). Returns the number of frames run.
  std::int64_t run(std::int64_t frames, float dt);

  // Applies, in file order, every command of `frame` before that frame's engine step. A command
  // that cannot be served logs one error line and the run goes on. True when one of them was `quit`.
  bool applyFrame(std::int64_t frame);

  // From now on, end the run right after the next frame that saves progress.
  void waitForSave();
  // A `quit saved` (or waitForSave()) is still waiting: the run ended before anything was saved.
  bool waitingForSave() const { return saveCountAtWait_ >= 0; }
  // After a frame: true when a `quit saved` wait is over (progress was saved, or never can be), so the
  // run ends here. A loop of its own (the window) asks this after each engine frame.
  bool savedAsAwaited();

 private:
  void apply(const InputCommand& c);
  void call(const InputCommand& c);
  void touch(const InputCommand& c);
  void click(const InputCommand& c);
  void stick(const InputCommand& c);

  Engine& engine_;
  InputScript script_;
  std::size_t next_ = 0;      // first command not yet applied
  int saveCountAtWait_ = -1;  // the store's save count when a wait for a save began; -1: none
};

// Exit status of a run that played as asked but could not write a screenshot whole (a missing
// folder, a full disk); a run that failed otherwise keeps its own status.
inline constexpr int kExitScreenshotNotWritten = 5;

// Plays a run in a window (the viewer) with the runner's script feeding its frames. Returns the
// exit code (kExitScreenshotNotWritten when only screenshots failed), or nullopt when no window can
// open here (no display): the run then goes on headless.
using WindowPlay = std::function<std::optional<int>(Engine&, HeadlessRunner&, const RunOptions&, std::ostream& err)>;

// The whole program behind main(): parses `args` (without the program name), prepares the
// engine, loads the scene and runs it, in `window` unless --headless is given or `window` is empty.
// Log lines go to standard output; messages about the run itself go to `err`. Returns the exit
// code: 0 done, 1 the engine or scene failed (or the autoplay gave up or the run ended before it
// won the last mission), 2 bad arguments or a bad input script, 3 progress could not be saved, 4 the
// frame limit came while a `quit saved` still waited, 5 a screenshot could not be written.
int runTrimorph(const std::vector<std::string>& args, std::ostream& err, const WindowPlay& window = {});

}  // namespace tri
