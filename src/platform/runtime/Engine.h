#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/EngineCore.h"

namespace tri {

class Assets;
class PrefsStore;
class SceneManager;
class Scene;

struct EngineOptions {
  std::filesystem::path assetsDir;  // holds settings.json, scenes/, templates/, ...
  std::filesystem::path dataDir;    // holds prefs.json; created on the first write
  // Holds built navigation meshes between runs (the runner uses $XDG_CACHE_HOME/trimorph); empty:
  // no cache, every mesh is built.
  std::filesystem::path cacheDir;
  std::uint64_t seed = 1;
  float fixedDeltaTime = 0.02f;   // seconds of game time per physics step
  int maxFixedStepsPerFrame = 8;  // a slow frame never runs more steps than this; the rest is dropped
};

// The running engine, the composition root: it builds the assets, the preference store and the
// scene manager on top of the clock, settings and random source of EngineCore, and runs the frame
// loop. Exactly one is current at a time (the last constructed and not yet destroyed).
class Engine final : public EngineCore {
 public:
  // Reads settings.json (throws std::runtime_error with a clear message when it is missing or bad)
  // and the preference store. The destructor tears the scene down and saves the store.
  explicit Engine(EngineOptions options);
  ~Engine() override;

  static Engine& current();  // throws std::logic_error when no engine runs
  static Engine* tryCurrent();

  const EngineOptions& options() const { return options_; }
  Assets& assets() { return *assets_; }
  PrefsStore& prefs() { return *prefs_; }
  SceneManager& scenes() { return *scenes_; }
  Scene* currentScene() override;

  // One frame of `realSeconds` (> 0) in the order: input, Start, fixed steps, Update, due delayed
  // calls, LateUpdate, the present hook (a window draws), end of frame (removals, saving the
  // preference store, then a pending scene load).
  void frame(float realSeconds);

  // Called at the start of every frame before anything else (input feeding by the runner/window).
  void addFrameStartHook(std::function<void()> hook) { frameStartHooks_.push_back(std::move(hook)); }
  // Called every frame after LateUpdate and before the end of the frame, so what is drawn is the
  // frame's own state (objects removed in it are seen one last time). One at a time; an empty function
  // clears it. Its owner must clear it before it goes away.
  void setPresentHook(std::function<void()> hook) { presentHook_ = std::move(hook); }

 private:
  EngineOptions options_;
  std::unique_ptr<Assets> assets_;
  std::unique_ptr<PrefsStore> prefs_;
  std::unique_ptr<SceneManager> scenes_;
  std::vector<std::function<void()>> frameStartHooks_;
  std::function<void()> presentHook_;
};

// Registers every engine component type and asset loader (idempotent). The game registers its own.
void registerEngineTypes();

}  // namespace tri
