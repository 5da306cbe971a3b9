#pragma once
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/Host.h"
#include "app/InputScript.h"

namespace tri {

class Autoplay;
class Engine;
struct RunOptions;

// Steps the engine's frames and plays an input script into them, in whichever host runs them
// (none, a window, a browser page). Frames are counted from 0 over the whole run, so a scene load
// does not restart the script.
class Runner {
 public:
  Runner(Engine& engine, InputScript script);

  // Runs frames `0..frames-1` of `dt` real seconds each (or the host's clock). Stops after the frame
  // in which a `quit` command ran or the game asked to quit, and after the first frame that saved
  // progress once a `quit saved` ran (or waitForSave() was called). Returns the number of frames run.
  std::int64_t run(std::int64_t frames, float dt, Host* host = nullptr);

  // One frame `frame`: the host's events, the script's commands of that frame, the engine's frame, the
  // host's end of frame. False when the run ends after it (or the host was closed before it).
  bool step(std::int64_t frame, float dt, Host* host = nullptr);

  // Applies, in file order, every command of `frame` before that frame's engine step. A command
  // that cannot be served logs one error line and the run goes on. True when one of them was `quit`.
  bool applyFrame(std::int64_t frame);

  // From now on, end the run right after the next frame that saves progress.
  void waitForSave();
  // A `quit saved` (or waitForSave()) is still waiting: the run ended before anything was saved.
  bool waitingForSave() const { return saveCountAtWait_ >= 0; }
  // After a frame: true when a `quit saved` wait is over (progress was saved, or never can be), so the
  // run ends here.
  bool savedAsAwaited();

 private:
  friend class GameRun;  // counts the frames a host really ran
  bool stepOpen(std::int64_t frame, float dt, Host* host);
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

// One run of the game as the command line asks for it: the engine with its first scene loaded, the
// runner with its script, the autoplay when asked, and the host once one is opened. A host that
// blocks plays it with runTrimorph(); one that is called back per frame (the browser) calls frame()
// until it is false, then finish().
class GameRun {
 public:
  // Parses `args` (without the program name), prepares the engine and loads the scene. An exit code
  // when the run ends before its first frame (--help, bad arguments, a scene that does not load).
  static std::variant<int, std::unique_ptr<GameRun>> start(const std::vector<std::string>& args, std::ostream& err);
  ~GameRun();
  GameRun(const GameRun&) = delete;
  GameRun& operator=(const GameRun&) = delete;

  Engine& engine() { return *engine_; }
  const RunOptions& options() const { return *options_; }
  // Plays in `opener`'s host unless --headless is given or it cannot open; 0 when it played there, else
  // the exit code (--screenshot without a window).
  int openHost(const HostOpener& opener, std::ostream& err);
  // One frame in the host (or headless). False once the run is over.
  bool frame();
  // Ends the run: unloads the scene, saves, closes the host. Returns the exit code: 0 done, 1 the
  // engine or scene failed (or the autoplay gave up or the run ended before it won the last mission),
  // 3 progress could not be saved, 4 the frame limit came while a `quit saved` still waited.
  int finish(std::ostream& err);

 private:
  GameRun() = default;
  std::unique_ptr<RunOptions> options_;
  std::filesystem::path dataDir_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<Runner> runner_;
  std::unique_ptr<Autoplay> autoplay_;
  std::unique_ptr<Host> host_;
  std::int64_t next_ = 0;       // the next frame's index
  std::int64_t limit_ = 0;      // frames to run; -1: until the host is closed or the game ends
  bool over_ = false;
  int hostCode_ = 0;
};

// The whole program behind main(): starts the run, plays it in `opener`'s host (a window) unless
// --headless is given or `opener` is empty, and finishes it. Log lines go to standard output; messages
// about the run itself go to `err`. Returns the exit code: 0 done, 1 the engine or scene failed (or the
// autoplay gave up or the run ended before it won the last mission), 2 bad arguments or a bad input
// script, 3 progress could not be saved, 4 the frame limit came while a `quit saved` still waited, 5 a
// screenshot could not be written.
// Exit status of a run that played as asked but could not write a screenshot whole (a missing
// folder, a full disk); a run that failed otherwise keeps its own status. A host's close() returns it
// when only screenshots failed.
inline constexpr int kExitScreenshotNotWritten = 5;

int runTrimorph(const std::vector<std::string>& args, std::ostream& err, const HostOpener& opener = {});

}  // namespace tri
