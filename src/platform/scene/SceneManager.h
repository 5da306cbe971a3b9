#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Scene.h"

namespace tri {

class Assets;

// Loads scenes by name from the build list (settings.json "scenes"). Loads are asynchronous:
// a request is served at the end of the frame, after removals; the old scene is torn down first.
class SceneManager {
 public:
  // Static access for components (through the running engine).
  // Requests scene `name`; refused with one error line when it is not in the build list.
  static void loadScene(std::string_view name);
  static void loadScene(int buildIndex);
  // Requests the current scene again, by its build index.
  static void reloadCurrent();
  static Scene& activeScene();

  // Scenes are read through `assets`, which must outlive the manager.
  explicit SceneManager(Assets& assets, std::vector<std::string> buildList);
  ~SceneManager();
  const std::vector<std::string>& buildList() const { return buildList_; }
  int indexOf(std::string_view name) const;  // -1 when absent

  // Loads and activates `name` now (start-up, tests); false with `error` set when it fails,
  // leaving the current scene as it was.
  bool loadNow(std::string_view name, std::string* error);
  // Makes a scene built in code the current one (tests, tools): the old one is torn down and
  // the new one wakes up at once.
  Scene& adopt(std::unique_ptr<Scene> scene);
  bool request(std::string_view name, std::string* error);
  bool request(int index, std::string* error);
  // Serves a pending request; called by the engine at the end of the frame.
  void servePending();
  bool hasPending() const { return pending_.has_value(); }
  Scene* current() const { return current_.get(); }
  // Number of scene loads completed so far (start-up load included).
  int loadCount() const { return loads_; }
  // Tears the current scene down (engine shutdown).
  void unload();

 private:
  // The running engine's scene manager; throws std::logic_error when no engine runs.
  static SceneManager& running();

  Assets& assets_;
  std::vector<std::string> buildList_;
  std::unique_ptr<Scene> current_;
  std::optional<int> pending_;
  int loads_ = 0;
};

}  // namespace tri
