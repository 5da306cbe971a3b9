#include "app/Runner.h"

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

Runner::Runner(Engine& engine, InputScript script) : engine_(engine), script_(std::move(script)) {}

std::int64_t Runner::run(std::int64_t frames, float dt, Host* host) {
  std::int64_t done = 0;
  for (std::int64_t f = 0; f < frames; ++f) {
    if (host && !host->beginFrame()) break;
    ++done;
    if (!stepOpen(f, dt, host)) break;
  }
  return done;
}

bool Runner::step(std::int64_t frame, float dt, Host* host) {
  if (host && !host->beginFrame()) return false;
  return stepOpen(frame, dt, host);
}

bool Runner::stepOpen(std::int64_t frame, float dt, Host* host) {
  bool quit = applyFrame(frame);
  if (host)
    if (std::optional<float> seconds = host->frameSeconds()) dt = *seconds;
  engine_.frame(dt);  // a host that draws does so through the engine's present hook
  if (savedAsAwaited()) quit = true;
  if (host) host->endFrame(frame);
  return !quit && !engine_.quitRequested();
}

bool Runner::savedAsAwaited() {
  if (!waitingForSave()) return false;
  const PrefsStore& prefs = engine_.prefs();
  if (prefs.saveCount() > saveCountAtWait_) {
    saveCountAtWait_ = -1;
    return true;
  }
  // Nothing this run changes can ever reach the disk: waiting on would only burn the frame budget.
  return !prefs.savesAllowed() && prefs.hasUnsavedChanges();
}

void Runner::waitForSave() {
  if (!waitingForSave()) saveCountAtWait_ = engine_.prefs().saveCount();
}

bool Runner::applyFrame(std::int64_t frame) {
  // A caller that skips frames skips their commands too: input never arrives late.
  while (next_ < script_.commands.size() && script_.commands[next_].frame < frame) ++next_;
  bool quit = false;
  for (; next_ < script_.commands.size() && script_.commands[next_].frame == frame; ++next_) {
    const InputCommand& c = script_.commands[next_];
    if (c.kind == InputCommand::Kind::Quit && c.afterSave)
      waitForSave();
    else if (c.kind == InputCommand::Kind::Quit)
      quit = true;
    apply(c);
  }
  return quit;
}

void Runner::apply(const InputCommand& c) {
  using K = InputCommand::Kind;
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
    case K::Quit:
      break;
  }
}

void Runner::call(const InputCommand& c) {
  Scene* scene = engine_.scenes().current();
  if (!scene) {
    Debug::logError(where(c) + "no scene is loaded");
    return;
  }
  std::string error;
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

void Runner::touch(const InputCommand& c) {
  Touch t;
  t.fingerId = c.touchId;
  t.position = glm::vec2(c.values.x, c.values.y);
  t.phase = c.phase;
  // Input works out the movement since the previous frame from the positions it is given.
  Input::queueTouch(t);
}

void Runner::click(const InputCommand& c) {
  Scene* scene = engine_.scenes().current();
  std::string error;
  if (!scene)
    Debug::logError(where(c) + "ui: click '" + shown(c.path) + "': no scene is loaded");
  else if (!UI::clickPath(*scene, c.path, &error))
    Debug::logError(where(c) + withoutInputPrefix(error));
}

void Runner::stick(const InputCommand& c) {
  Scene* scene = engine_.scenes().current();
  std::string error;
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

}  // namespace

GameRun::~GameRun() {
  // The host's window and its GL objects go before the engine they draw.
  host_.reset();
  Application::setHeadless(true);
}

std::variant<int, std::unique_ptr<GameRun>> GameRun::start(const std::vector<std::string>& args, std::ostream& err) {
  CommandLineResult cl = parseCommandLine(args);
  if (!cl.ok()) {
    err << "trimorph: " << cl.error << "\n\n" << usageText();
    return 2;
  }
  const RunOptions& o = cl.options;
  if (o.help) {
    std::fputs(usageText().c_str(), stdout);
    std::fflush(stdout);
    return 0;
  }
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
  if (!std::filesystem::is_directory(eo.assetsDir, ec)) {
    err << "trimorph: assets folder '" << shown(eo.assetsDir.string()) << "' does not exist; check --assets\n";
    return 1;
  }

  registerEngineTypes();
  registerGameTypes();
  registerDemoTypes();

  std::unique_ptr<GameRun> run(new GameRun);
  run->options_ = std::make_unique<RunOptions>(o);
  run->dataDir_ = eo.dataDir;
  try {
    run->engine_ = std::make_unique<Engine>(eo);
  } catch (const std::exception& e) {
    err << "trimorph: " << e.what() << '\n';
    return 1;
  }
  Engine& engine = *run->engine_;
  // Until a host with a window opens, nothing may start outside programs (web pages) either.
  Application::setHeadless(true);
  // Checked above; they belong to this run's engine.
  for (const auto& [key, value] : o.adOverrides) AdSettings::override(key, value);

  const auto& buildList = engine.scenes().buildList();
  std::string sceneName;
  if (o.scene) {
    sceneName = *o.scene;
  } else if (!buildList.empty()) {
    sceneName = buildList.front();
  } else {
    err << "trimorph: the build list in settings.json names no scene; add one to \"scenes\"\n";
    return 1;
  }
  if (engine.scenes().indexOf(sceneName) < 0) {
    std::string names;
    for (const auto& n : buildList) names += (names.empty() ? "" : ", ") + n;
    err << "trimorph: scene '" << shown(sceneName) << "' is not in the build list (" << names << ")\n";
    return 1;
  }
  std::string error;
  if (!engine.scenes().loadNow(sceneName, &error)) {
    err << error << '\n';
    return 1;
  }

  run->runner_ = std::make_unique<Runner>(engine, std::move(script));
  if (o.untilSaved) run->runner_->waitForSave();
  // The autoplay rides on the engine's frames, whichever host runs them.
  if (o.autoplay) {
    run->autoplay_ = std::make_unique<Autoplay>(engine, o.seed, o.autoplayStyle);
    run->autoplay_->attach();
  }
  run->limit_ = o.autoplay && !o.framesGiven ? kAutoplayFrames : o.frames;
  return run;
}

int GameRun::openHost(const HostOpener& opener, std::ostream& err) {
  const RunOptions& o = *options_;
  if (o.headless) return 0;
  if (opener) host_ = opener(*engine_, o, err);
  if (host_) {
    // With a window, outside pages may open in the player's browser; a window runs until it is closed
    // unless --frames bounds it.
    Application::setHeadless(false);
    limit_ = o.framesGiven ? o.frames : -1;
    return 0;
  }
  if (!o.screenshots.empty()) {
    err << "trimorph: --screenshot needs a window, and none can open here\n";
    return 1;
  }
  // A window that cannot open has said why; a build without one says so here.
  if (!opener) err << "trimorph: this build has no window; playing headless\n";
  return 0;
}

bool GameRun::frame() {
  if (over_) return false;
  if (limit_ >= 0 && next_ >= limit_) {
    over_ = true;
    return false;
  }
  if (host_ && !host_->beginFrame()) {
    over_ = true;
    return false;
  }
  const std::int64_t f = next_++;
  if (!runner_->stepOpen(f, options_->dt, host_.get())) over_ = true;
  return !over_;
}

int GameRun::finish(std::ostream& err) {
  int code = 0;
  bool shotsFailed = false;
  if (host_) {
    code = host_->close(next_ - 1, err);
    host_.reset();
    Application::setHeadless(true);
    // A screenshot that could not be written is told after the run's own verdict, which wins.
    shotsFailed = code == kExitScreenshotNotWritten;
    if (shotsFailed) code = 0;
  }
  // The teardown may still change progress (and log); it is saved with the rest before the verdict.
  engine_->scenes().unload();
  PrefsStore& prefs = engine_->prefs();
  prefs.save();
  const bool unsaved = prefs.hasUnsavedChanges();
  const std::string folder = shown(dataDir_.string());
  const std::string summary =
      options_->summary ? runSummary(engine_->state<mission::RunJournal>(), prefs) : "";
  engine_.reset();
  // The last line of the run, after whatever the teardown logged.
  if (options_->summary) {
    std::cout << summary << '\n';
    std::cout.flush();
  }
  if (unsaved) {
    err << "trimorph: progress of this run could not be saved in '" << folder << "' (see the prefs: lines)\n";
    return code != 0 ? code : kExitNotSaved;
  }
  if (code == 0 && runner_->waitingForSave()) {
    err << "trimorph: the run reached --frames " << options_->frames
        << " while it still waited for progress to be saved ('quit saved' or --until-saved)\n";
    return kExitNoSaveInTime;
  }
  if (code == 0 && autoplay_ && !autoplay_->wonAll()) {
    err << "trimorph: autoplay: "
        << (autoplay_->finished() ? "gave up before the last mission was won"
                                  : "the run ended before the last mission was won")
        << '\n';
    return 1;
  }
  return code == 0 && shotsFailed ? kExitScreenshotNotWritten : code;
}

int runTrimorph(const std::vector<std::string>& args, std::ostream& err, const HostOpener& opener) {
  int code = 1;
  try {
    auto started = GameRun::start(args, err);
    if (auto* early = std::get_if<int>(&started)) {
      code = *early;
    } else {
      GameRun& run = *std::get<std::unique_ptr<GameRun>>(started);
      code = run.openHost(opener, err);
      if (code == 0) {
        while (run.frame()) {
        }
        code = run.finish(err);
      }
    }
  } catch (const std::exception& e) {
    err << "trimorph: stopped by an unexpected error: " << e.what() << '\n';
    code = 1;
  }
  std::fflush(stdout);
  std::cout.flush();
  err.flush();
  return code;
}

}  // namespace tri
