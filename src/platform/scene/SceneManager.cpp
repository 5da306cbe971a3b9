/*
 * Holds one current scene and replaces it, either at once or through a pending build index. A
 * request just records the index; servePending() takes it out later and passes the name to
 * loadNow(), which reads the new scene, tears down the old one and wakes the new one. The static
 * methods find the manager through the running engine, and the loading ones log the error text
 * that the instance methods hand back.
 */
#include "platform/scene/SceneManager.h"

#include <stdexcept>

#include "platform/core/EngineCore.h"
#include "platform/core/Log.h"
#include "platform/scene/SceneLoader.h"

namespace tri {

SceneManager::SceneManager(Assets& assets, std::vector<std::string> buildList)
    : assets_(assets), buildList_(std::move(buildList)) {}

SceneManager::~SceneManager() { unload(); }

// The first match wins, so a name listed twice resolves to its lower index.
int SceneManager::indexOf(std::string_view name) const {
  for (std::size_t i = 0; i < buildList_.size(); ++i)
    if (buildList_[i] == name) return static_cast<int>(i);
  return -1;
}

bool SceneManager::request(std::string_view name, std::string* error) {
  int index = indexOf(name);
  if (index < 0) {
    if (error) *error = "scene: '" + printable(name, kMaxQuotedText) + "' is not in the build list of settings.json";
    return false;
  }
  return request(index, error);
}

bool SceneManager::request(int index, std::string* error) {
  if (index < 0 || index >= static_cast<int>(buildList_.size())) {
    if (error)
      *error = "scene: build index " + std::to_string(index) + " is outside the build list (" +
               std::to_string(buildList_.size()) + " scenes)";
    return false;
  }
  // A later request overwrites an earlier one, so the last index asked for before servePending()
  // is the one served.
  pending_ = index;
  return true;
}

bool SceneManager::loadNow(std::string_view name, std::string* error) {
  int index = indexOf(name);
  if (index < 0) {
    if (error) *error = "scene: '" + printable(name, kMaxQuotedText) + "' is not in the build list of settings.json";
    return false;
  }
  // Reading comes before any change of state, so a file that fails to load also leaves a pending
  // request in place.
  SceneLoadResult result = loadSceneFile(assets_, buildList_[static_cast<std::size_t>(index)], index);
  if (!result.scene) {
    if (error) *error = result.error;
    return false;
  }
  // Cleared before teardown and wake-up, so a request made by a callback during either one is kept
  // for the next servePending().
  pending_.reset();
  // The old scene is gone (callbacks, delayed calls and all) before the new one wakes up.
  unload();
  current_ = std::move(result.scene);
  ++loads_;
  current_->awakeAll();
  return true;
}

Scene& SceneManager::adopt(std::unique_ptr<Scene> scene) {
  pending_.reset();
  unload();
  current_ = std::move(scene);
  ++loads_;
  current_->awakeAll();
  return *current_;
}

void SceneManager::servePending() {
  if (!pending_) return;
  int index = *pending_;
  // Taken out before the load, so a scene that fails is logged once and not tried again on the
  // next call.
  pending_.reset();
  std::string error;
  if (!loadNow(buildList_[static_cast<std::size_t>(index)], &error)) Debug::logError(error);
}

void SceneManager::unload() {
  if (!current_) return;
  // current_ still points at the scene during teardown, so code run by it can reach the scene
  // through current().
  current_->teardown();
  current_.reset();
}

void SceneManager::loadScene(std::string_view name) {
  std::string error;
  if (!running().request(name, &error)) Debug::logError(error);
}

void SceneManager::loadScene(int buildIndex) {
  std::string error;
  if (!running().request(buildIndex, &error)) Debug::logError(error);
}

void SceneManager::reloadCurrent() {
  SceneManager& m = running();
  if (!m.current_) {
    Debug::logError("scene: nothing is loaded to reload");
    return;
  }
  std::string error;
  if (!m.request(m.current_->buildIndex(), &error)) Debug::logError(error);
}

Scene& SceneManager::activeScene() {
  Scene* s = running().current();
  if (!s) throw std::logic_error("no scene is loaded");
  return *s;
}

SceneManager& SceneManager::running() {
  SceneManager* m = EngineCore::current().service<SceneManager>();
  if (!m) throw std::logic_error("no engine is running");
  return *m;
}

}  // namespace tri
