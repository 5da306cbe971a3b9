/*
 * Runs the whole program behind the command line, from arguments to exit status. runTrimorph
 * parses the arguments and hands them to runParsed, which checks them, builds the engine, loads
 * the scene and plays it in the window or through HeadlessRunner::run. Either way the runner feeds
 * script commands into a frame before the engine steps it. A wait for saved progress is kept as a
 * save count that is compared after each frame. Once the frames are played, verdict() saves, tears
 * the engine down and settles the status.
 */
#include "app/HeadlessRunner.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>

#include "app/Autoplay.h"
#include "app/CommandLine.h"
#include "app/DemoTypes.h"
#include "app/RunSummary.h"
#include "mission/GameTypes.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavMeshCache.h"
#include "platform/present/Input.h"
#include "platform/present/ui/UI.h"
#include "platform/readymade/Joystick.h"
#include "platform/runtime/Engine.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/AdService.h"
#include "platform/services/Application.h"
#include "platform/services/Prefs.h"

namespace tri {

namespace {
// Subsystems name themselves in their errors; one "input: " in front of a line is enough.
std::string withoutInputPrefix(std::string e) {
  // Removes the prefix only at the very start; 7 is the length of "input: ". where() has already
  // written one, so "input: no such button" becomes "no such button".
  if (e.rfind("input: ", 0) == 0) e.erase(0, 7);
  return e;
}

// "input: line 7 (12 call Player#Health.Damage 3): " — enough to find the line again.
std::string where(const InputCommand& c) {
  return "input: line " + std::to_string(c.line) + " (" + printable(c.text, kMaxQuotedText) + "): ";
}

// Names from the script, safe to quote.
std::string shown(std::string_view text) { return printable(text, kMaxQuotedText); }
}  // namespace

HeadlessRunner::HeadlessRunner(Engine& engine, InputScript script) : engine_(engine), script_(std::move(script)) {}

// The frame that carries a quit is still stepped and counted: a quit at frame 10 gives a return
// value of 11, for frames 0 to 10.
std::int64_t HeadlessRunner::run(std::int64_t frames, float dt) {
  std::int64_t done = 0;
  for (std::int64_t f = 0; f < frames; ++f) {
    bool quit = applyFrame(f);
    engine_.frame(dt);
    ++done;
    if (quit || engine_.quitRequested() || savedAsAwaited()) break;
  }
  return done;
}

bool HeadlessRunner::savedAsAwaited() {
  if (!waitingForSave()) return false;
  const PrefsStore& prefs = engine_.prefs();
  // A save made during the frame raises the count above the one noted when the wait began: noted
  // 2, now 3, so the wait is over. Clearing it to -1 tells verdict() that the save came.
  if (prefs.saveCount() > saveCountAtWait_) {
    saveCountAtWait_ = -1;
    return true;
  }
  // Nothing this run changes can ever reach the disk: waiting on would only burn the frame budget.
  return !prefs.savesAllowed() && prefs.hasUnsavedChanges();
}

void HeadlessRunner::waitForSave() {
  // A second request during a wait keeps the first count, so a save that has happened in between
  // still ends the wait.
  if (!waitingForSave()) saveCountAtWait_ = engine_.prefs().saveCount();
}

bool HeadlessRunner::applyFrame(std::int64_t frame) {
  // A caller that skips frames skips their commands too: input never arrives late.
  while (next_ < script_.commands.size() && script_.commands[next_].frame < frame) ++next_;
  // Commands after a quit in the same frame are still applied. The walk goes forward only, so it
  // relies on the commands being in ascending frame order.
  bool quit = false;
  for (; next_ < script_.commands.size() && script_.commands[next_].frame == frame; ++next_) {
    const InputCommand& c = script_.commands[next_];
    // The count is noted before the engine step, so a save in this same frame already ends the
    // run.
    if (c.kind == InputCommand::Kind::Quit && c.afterSave)
      waitForSave();
    else if (c.kind == InputCommand::Kind::Quit)
      quit = true;
    apply(c);
  }
  return quit;
}

void HeadlessRunner::apply(const InputCommand& c) {
  using K = InputCommand::Kind;
  // Calls, clicks and stick moves go to the current scene, while the back key, touches and tilt
  // are handed to Input for the engine step that follows.
  switch (c.kind) {
    case K::Call:
      call(c);
      break;
    case K::Click:
      click(c);
      break;
    case K::Back:
      Input::queueBackKey();
      break;
    case K::Touch:
      touch(c);
      break;
    case K::Stick:
    case K::StickRelease:
      stick(c);
      break;
    case K::Tilt:
      Input::setAcceleration(c.values);
      break;
    // Nothing left to do: applyFrame has already turned it into a wait or a stop.
    case K::Quit:
      break;
  }
}

void HeadlessRunner::call(const InputCommand& c) {
  // Looked up for each command, since a scene load between frames replaces the scene and the
  // objects in it.
  Scene* scene = engine_.scenes().current();
  if (!scene) {
    Debug::logError(where(c) + "no scene is loaded");
    return;
  }
  std::string error;
  // The target is found when the command runs, so a script can name objects that did not exist
  // when it was loaded.
  Component* target = c.resolve(*scene, error);
  if (!target) {
    Debug::logError(where(c) + error);
    return;
  }
  try {
    if (!invokeOperation(*target, c.operation, c.arg, &error)) Debug::logError(where(c) + error);
  } catch (const std::exception& e) {
    // An operation may dereference a missing reference like any callback; the run goes on.
    Debug::logError(where(c) + target->displayName() + "." + shown(c.operation) + " failed: " + e.what());
  }
}

void HeadlessRunner::touch(const InputCommand& c) {
  Touch t;
  t.fingerId = c.touchId;
  t.position = glm::vec2(c.values.x, c.values.y);
  t.phase = c.phase;
  // Input works out the movement since the previous frame from the positions it is given.
  Input::queueTouch(t);
}

void HeadlessRunner::click(const InputCommand& c) {
  Scene* scene = engine_.scenes().current();
  std::string error;
  if (!scene)
    Debug::logError(where(c) + "ui: click '" + shown(c.path) + "': no scene is loaded");
  else if (!UI::clickPath(*scene, c.path, &error))
    Debug::logError(where(c) + withoutInputPrefix(error));
}

void HeadlessRunner::stick(const InputCommand& c) {
  Scene* scene = engine_.scenes().current();
  std::string error;
  // A release takes the same path as a push but sends 0, 0 with the release flag, whatever values
  // the command holds.
  bool release = c.kind == InputCommand::Kind::StickRelease;
  if (!scene)
    Debug::logError(where(c) + "stick: no scene is loaded");
  else if (!Joystick::driveFirst(*scene, release ? 0.0f : c.values.x, release ? 0.0f : c.values.y, release, error))
    Debug::logError(where(c) + withoutInputPrefix(error));
}

namespace {

constexpr int kExitNotSaved = 3;
constexpr int kExitNoSaveInTime = 4;
// An autoplay run without --frames ends with the game, long before this.
constexpr std::int64_t kAutoplayFrames = 1'000'000;

// Bad arguments and scripts are found first and give 2; from the assets folder on, a failed setup
// gives 1. After the frames have been played, verdict() decides.
int runParsed(const RunOptions& o, std::ostream& err, const WindowPlay& window) {
  if (o.headless && !o.screenshots.empty()) {
    err << "trimorph: --screenshot needs the window; leave out --headless\n\n" << usageText();
    return 2;
  }
  InputScript script;
  if (o.input) {
    std::string error;
    auto parsed = InputScript::load(*o.input, &error);
    if (!parsed) {
      err << error << '\n';
      return 2;
    }
    script = std::move(*parsed);
  }
  for (const auto& [key, value] : o.adOverrides) {
    std::string error;
    // Only checked here, so a bad override ends the run before an engine exists; the values are
    // applied after it has been built.
    if (!AdSettings::check(key, value, &error)) {
      err << "trimorph: --ad " << shown(key) << "=" << shown(value) << ": " << error << "\n\n" << usageText();
      return 2;
    }
  }

  EngineOptions eo;
  eo.assetsDir = o.assets ? *o.assets : defaultAssetsDir();
  eo.dataDir = o.dataDir ? *o.dataDir : defaultDataDir();
  eo.cacheDir = nav::defaultCacheDir();
  eo.seed = o.seed;
  std::error_code ec;
  // With the error code overload, a folder that cannot be examined counts as missing instead of
  // throwing.
  if (!std::filesystem::is_directory(eo.assetsDir, ec)) {
    err << "trimorph: assets folder '" << shown(eo.assetsDir.string()) << "' does not exist; check --assets\n";
    return 1;
  }

  // Engine types go first, as registerDemoTypes() requires, and all of them before a scene that
  // may use them is loaded.
  registerEngineTypes();
  registerGameTypes();
  registerDemoTypes();

  std::unique_ptr<Engine> engine;
  try {
    engine = std::make_unique<Engine>(eo);
  } catch (const std::exception& e) {
    err << "trimorph: " << e.what() << '\n';
    return 1;
  }
  // The runner never has a window, so nothing may start outside programs (web pages) either.
  Application::setHeadless(true);
  // Checked above; they belong to this run's engine.
  for (const auto& [key, value] : o.adOverrides) AdSettings::override(key, value);

  const auto& buildList = engine->scenes().buildList();
  std::string sceneName;
  if (o.scene) {
    sceneName = *o.scene;
  } else if (!buildList.empty()) {
    sceneName = buildList.front();
  } else {
    err << "trimorph: the build list in settings.json names no scene; add one to \"scenes\"\n";
    return 1;
  }
  // Checked before loading so that the message can list the names that would work.
  if (engine->scenes().indexOf(sceneName) < 0) {
    std::string names;
    for (const auto& n : buildList) names += (names.empty() ? "" : ", ") + n;
    err << "trimorph: scene '" << shown(sceneName) << "' is not in the build list (" << names << ")\n";
    return 1;
  }
  std::string error;
  if (!engine->scenes().loadNow(sceneName, &error)) {
    err << error << '\n';
    return 1;
  }

  HeadlessRunner runner(*engine, std::move(script));
  // Begins after the scene has loaded, so saves made during loading are not counted.
  if (o.untilSaved) runner.waitForSave();
  // The autoplay rides on the engine's frames, whichever loop runs them.
  std::unique_ptr<Autoplay> autoplay;
  if (o.autoplay) {
    autoplay = std::make_unique<Autoplay>(*engine, o.seed);
    autoplay->attach();
  }
  // The teardown may still change progress (and log); it is saved with the rest before the verdict.
  auto verdict = [&](int code) {
    engine->scenes().unload();
    PrefsStore& prefs = engine->prefs();
    prefs.save();
    // Read after the save above, so what is still unsaved here did not reach the store's file.
    const bool unsaved = prefs.hasUnsavedChanges();
    const std::string folder = shown(eo.dataDir.string());
    // Both texts are built while the engine is alive, because the journal and the prefs belong to
    // it and go with the reset below.
    const std::string summary = o.summary ? runSummary(engine->state<mission::RunJournal>(), prefs) : "";
    engine.reset();
    // The last line of the run, after whatever the teardown logged.
    if (o.summary) {
      std::cout << summary << '\n';
      std::cout.flush();
    }
    if (unsaved) {
      err << "trimorph: progress of this run could not be saved in '" << folder << "' (see the prefs: lines)\n";
      // An earlier failure keeps its own status: 5 from the window stays 5, while 0 becomes 3.
      return code != 0 ? code : kExitNotSaved;
    }
    // The runner answers from its own counter, so it can still be asked after the engine is gone.
    // Unsaved progress was reported above and takes precedence over this status.
    if (code == 0 && runner.waitingForSave()) {
      err << "trimorph: the run reached --frames " << o.frames
          << " while it still waited for progress to be saved ('quit saved' or --until-saved)\n";
      return kExitNoSaveInTime;
    }
    // Judged last and only for a run that is otherwise good, so a save problem is not hidden
    // behind a lost game.
    if (code == 0 && autoplay && !autoplay->wonAll()) {
      err << "trimorph: autoplay: "
          << (autoplay->finished() ? "gave up before the last mission was won"
                                   : "the run ended before the last mission was won")
          << '\n';
      return 1;
    }
    return code;
  };
  if (!o.headless) {
    // Stays empty both when there is no window function and when the window cannot open; the run
    // then goes on headless below.
    std::optional<int> played;
    if (window) played = window(*engine, runner, o, err);
    if (played) return verdict(*played);
    // Headless frames produce no images, so a run that was asked for screenshots stops here
    // instead of playing without them.
    if (!o.screenshots.empty()) {
      err << "trimorph: --screenshot needs a window, and none can open here\n";
      return 1;
    }
    // A window that cannot open has said why; a build without one says so here.
    if (!window) err << "trimorph: this build has no window; playing headless\n";
  }
  // An autoplay without --frames gets the large limit in place of the default 600, which could cut
  // it off before it is done.
  runner.run(o.autoplay && !o.framesGiven ? kAutoplayFrames : o.frames, o.dt);
  return verdict(0);
}

}  // namespace

int runTrimorph(const std::vector<std::string>& args, std::ostream& err, const WindowPlay& window) {
  CommandLineResult cl = parseCommandLine(args);
  if (!cl.ok()) {
    err << "trimorph: " << cl.error << "\n\n" << usageText();
    return 2;
  }
  if (cl.options.help) {
    // Help that was asked for is a result and goes to standard output with status 0; usage after a
    // mistake goes to err with 2.
    std::fputs(usageText().c_str(), stdout);
    std::fflush(stdout);
    return 0;
  }
  int code = 1;
  try {
    // The last net for exceptions: whatever derives from std::exception and escapes the run
    // becomes a message and status 1.
    code = runParsed(cl.options, err, window);
  } catch (const std::exception& e) {
    err << "trimorph: stopped by an unexpected error: " << e.what() << '\n';
    code = 1;
  }
  // Output is written through both stdio and iostreams, so both are flushed before the status is
  // returned.
  std::fflush(stdout);
  std::cout.flush();
  err.flush();
  return code;
}

}  // namespace tri
