#pragma once
// Drives the real engine in tests: a throw-away assets folder (settings.json from the project's
// own, with a test build list), a throw-away data folder, scenes from JSON text or built in code,
// and frames stepped through the real loop.
#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "mission/GameTypes.h"
#include "platform/runtime/Engine.h"
#include "platform/core/Scene.h"
#include "platform/scene/SceneManager.h"

namespace tri::test {

inline std::filesystem::path uniqueTempDir(const std::string& tag) {
  static std::atomic<int> counter{0};
  auto dir = std::filesystem::temp_directory_path() /
             ("trimorph-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

class EngineFixture {
 public:
  // `scenes` becomes the build list; `settingsPatch` (a JSON object) is merged over the project's
  // settings.json.
  explicit EngineFixture(std::vector<std::string> scenes = {"Test"}, const std::string& settingsPatch = "{}") {
    registerEngineTypes();
    registerGameTypes();
    root_ = uniqueTempDir("fixture");
    assets = root_ / "assets";
    data = root_ / "data";
    std::filesystem::create_directories(assets / "scenes");
    std::filesystem::create_directories(assets / "templates");
    std::ifstream in(std::filesystem::path(TRIMORPH_SOURCE_ASSETS) / "settings.json");
    nlohmann::json settings = nlohmann::json::parse(in);
    settings["scenes"] = scenes;
    settings.merge_patch(nlohmann::json::parse(settingsPatch));
    writeAsset("settings.json", settings.dump(2));
  }
  ~EngineFixture() {
    engine_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  EngineFixture(const EngineFixture&) = delete;
  EngineFixture& operator=(const EngineFixture&) = delete;

  void writeAsset(const std::string& relative, const std::string& text) {
    auto file = assets / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  void writeScene(const std::string& name, const std::string& json) { writeAsset("scenes/" + name + ".json", json); }
  void writeTemplate(const std::string& name, const std::string& json) {
    writeAsset("templates/" + name + ".json", json);
  }
  // Copies a file or folder of the project's own assets into the test's assets folder.
  void copyProjectAsset(const std::string& relative) {
    auto from = std::filesystem::path(TRIMORPH_SOURCE_ASSETS) / relative;
    auto to = assets / relative;
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy(from, to,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  }

  // The named scene files and every folder the game's scenes draw on: what it takes to load the
  // game's own scenes. One list, so a new kind of asset reaches every bench and test at once.
  void copyGameAssets(std::initializer_list<const char*> scenes) {
    for (const char* name : scenes) copyProjectAsset(std::string("scenes/") + name + ".json");
    for (const char* dir : {"templates", "animators", "audio", "materials", "textures", "models"}) copyProjectAsset(dir);
  }

  Engine& engine() {
    if (!engine_) {
      EngineOptions o;
      o.assetsDir = assets;
      o.dataDir = data;
      o.cacheDir = cacheDir;
      o.seed = seed;
      engine_ = std::make_unique<Engine>(o);
    }
    return *engine_;
  }
  // Drops the engine (as at the end of a run); the next engine() starts a new one on the same folders.
  void restartEngine() { engine_.reset(); }

  // Loads scene `name` now; a load error fails the test and throws.
  Scene& load(const std::string& name) {
    std::string error;
    if (!engine().scenes().loadNow(name, &error)) {
      ADD_FAILURE() << error;
      throw std::runtime_error(error);
    }
    return engine().scene();
  }
  // Loads a scene from JSON text under the name "Test" (or `name`, which must be in the build list).
  Scene& loadText(const std::string& json, const std::string& name = "Test") {
    writeScene(name, json);
    return load(name);
  }
  // The error of loading `name` (empty when it loaded).
  std::string loadError(const std::string& name) {
    std::string error;
    engine().scenes().loadNow(name, &error);
    return error;
  }
  // An empty live scene to build in code.
  Scene& emptyScene(const std::string& name = "Test") {
    return engine().scenes().adopt(std::make_unique<Scene>(name, 0));
  }
  Scene& scene() { return engine().scene(); }

  void step(int frames = 1, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < frames; ++i) engine().frame(dt);
  }
  // Steps whole frames of `dt` until at least `seconds` of real time have passed.
  void stepSeconds(float seconds, float dt = 1.0f / 60.0f) {
    int frames = static_cast<int>(seconds / dt + 0.5f);
    step(frames < 1 ? 1 : frames, dt);
  }

  std::filesystem::path assets;
  std::filesystem::path data;
  std::filesystem::path cacheDir;  // empty: no navigation-mesh cache (tests never touch the user's)
  std::uint64_t seed = 1;

 private:
  std::filesystem::path root_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace tri::test
