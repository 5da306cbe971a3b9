#include "platform/runtime/Engine.h"

#include <cmath>
#include <stdexcept>

#include "platform/EngineModules.h"
#include "platform/core/Scene.h"
#include "platform/nav/NavMeshCache.h"
#include "platform/present/Input.h"
#include "platform/scene/Assets.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/Prefs.h"

namespace tri {

Engine::Engine(EngineOptions options) : options_(std::move(options)) {
  std::string error;
  auto settings = Settings::load(options_.assetsDir / "settings.json", &error);
  if (!settings) throw std::runtime_error(error);
  settings_ = *settings;
  if (!(options_.fixedDeltaTime > 0)) throw std::runtime_error("engine: the fixed step must be positive");
  if (options_.maxFixedStepsPerFrame < 1) options_.maxFixedStepsPerFrame = 1;
  clock_.fixedDeltaTime = options_.fixedDeltaTime;
  random_.reseed(options_.seed);
  state<nav::CacheFolder>().path = options_.cacheDir;
  assets_ = std::make_unique<Assets>(options_.assetsDir);
  prefs_ = std::make_unique<PrefsStore>(options_.dataDir);
  scenes_ = std::make_unique<SceneManager>(*assets_, settings_.getStringList("scenes"));
  provide(assets_.get());
  provide(prefs_.get());
  provide(scenes_.get());
}

Engine::~Engine() {
  if (scenes_) scenes_->unload();
  // Quitting saves what the last frame and the teardown changed.
  if (prefs_) prefs_->save();
  scenes_.reset();
  // Input, play logs and the other per-run state go while this engine is still the current one.
  dropState();
}

// Engine is final and the only kind of EngineCore the program builds, so the cast is exact.
Engine& Engine::current() { return static_cast<Engine&>(EngineCore::current()); }

Engine* Engine::tryCurrent() { return static_cast<Engine*>(EngineCore::tryCurrent()); }

Scene* Engine::currentScene() { return scenes_->current(); }

void Engine::frame(float realSeconds) {
  if (!(realSeconds > 0) || !std::isfinite(realSeconds)) realSeconds = 0;
  Clock& c = clock_;
  c.realDeltaTime = realSeconds;
  c.deltaTime = realSeconds * c.timeScale;
  c.time += c.deltaTime;
  c.realtime += realSeconds;
  ++c.frameCount;

  for (auto& hook : frameStartHooks_) hook();
  Input::beginFrame();

  if (Scene* s = scenes_->current()) {
    s->runStarts();
    c.accumulator += c.deltaTime;
    // A hair of tolerance so 0.02 s frames do not drift into skipped steps through rounding.
    const double step = c.fixedDeltaTime;
    int steps = 0;
    while (c.accumulator + 1e-9 >= step && steps < options_.maxFixedStepsPerFrame) {
      c.inFixedStep = true;
      s->runFixedUpdate(c.fixedDeltaTime);
      c.inFixedStep = false;
      c.accumulator -= step;
      c.fixedTime += step;
      ++steps;
    }
    // Behind by more than the cap allows: drop the backlog rather than spiral.
    if (c.accumulator >= step) c.accumulator = std::fmod(c.accumulator, step);
    if (c.accumulator < 0) c.accumulator = 0;
    s->runUpdate(c.deltaTime);
    s->runDelayedCalls(c.time);
    s->runLateUpdate(c.deltaTime);
    if (presentHook_) presentHook_();
    s->processRemovals(c.time);
  } else if (presentHook_) {
    presentHook_();
  }
  // One save per frame: the changes of a frame land together, and before a scene load replaces the scene.
  prefs_->save();
  scenes_->servePending();
}

void registerEngineTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  registerCoreTypes();
  registerPhysicsTypes();
  registerNavTypes();
  registerPresentTypes();
  registerServiceTypes();
  registerReadymadeTypes();
}

void registerCoreTypes() {}

}  // namespace tri
