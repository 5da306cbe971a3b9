#pragma once
// The real gameplay scene (assets/scenes/Gameplay.json with the assets it uses) loaded through the
// real engine, with every game flag and service back at its start-up value.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "mission/GameCompletFailScript.h"
#include "mission/GameplayScriptNew.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/present/AudioLog.h"
#include "platform/present/ui/UI.h"
#include "platform/services/AdService.h"
#include "platform/services/Prefs.h"
#include "support/EngineFixture.h"
#include "support/GameFlags.h"
#include "support/Gunfire.h"

namespace tri::test {

class MissionTest : public ::testing::Test {
 public:
  MissionTest() : f({"MBL", "Gameplay"}) {}

  void SetUp() override {
    resetGameFlags();
    AdService::reset();
    f.copyGameAssets({"Gameplay", "MBL"});
  }

  // A new run of the program on a fresh install: for tables of cases inside one test.
  void freshRun() {
    f.restartEngine();
    std::filesystem::remove_all(f.data);
    resetGameFlags();
    log.clear();
  }

  // The project's gameplay scene as JSON, to be changed by a test before loading it.
  static nlohmann::json gameplayJson() {
    std::ifstream in(std::string(TRIMORPH_SOURCE_ASSETS) + "/scenes/Gameplay.json");
    return nlohmann::json::parse(in);
  }
  // The component of `type` on root object `root` inside a scene's JSON.
  static nlohmann::json& component(nlohmann::json& scene, const std::string& path, const std::string& type) {
    nlohmann::json* list = &scene["objects"];
    nlohmann::json* at = nullptr;
    std::size_t start = 0;
    while (true) {
      std::size_t slash = path.find('/', start);
      std::string seg = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      at = nullptr;
      for (auto& o : *list)
        if (o["name"] == seg) at = &o;
      if (!at) throw std::runtime_error("no object " + path);
      if (slash == std::string::npos) break;
      list = &(*at)["children"];
      start = slash + 1;
    }
    for (auto& c : (*at)["components"])
      if (c["type"] == type) return c;
    throw std::runtime_error("no " + type + " on " + path);
  }

  // Stored values go in before the scene loads, as the menu would have left them.
  void store(const std::string& key, int value) { f.engine().prefs().setInt(key, value); }
  int stored(const std::string& key, int fallback = -1) { return f.engine().prefs().getInt(key, fallback); }

  Scene& loadGameplay() { return f.load("Gameplay"); }
  Scene& loadGameplay(const nlohmann::json& changed) {
    f.writeScene("Gameplay", changed.dump());
    return f.load("Gameplay");
  }

  GameplayScriptNew& gameplay() { return *f.scene().findFirst<GameplayScriptNew>(); }
  GameObject& object(const std::string& path) { return *f.scene().findPath(path); }
  std::string text(const std::string& path) { return object(path).getComponent<Text>()->text(); }
  bool active(const std::string& path) { return object(path).activeSelf(); }
  bool gameButtonsShown() { return active("Canvas/HUD/PauseButton") && active("Canvas/HUD/Controls"); }
  void click(const std::string& path) {
    std::string error;
    ASSERT_TRUE(UI::clickPath(f.scene(), path, &error)) << error;
  }
  void call(const std::string& path, const std::string& type, const std::string& op) {
    Component* c = nullptr;
    for (auto& comp : object(path).components())
      if (comp->typeInfo().name() == type) c = comp.get();
    ASSERT_NE(c, nullptr) << type << " on " << path;
    std::string error;
    ASSERT_TRUE(invokeOperation(*c, op, CallArg::none(), &error)) << error;
  }
  // Shoots the enemy at `path` down with tank bullets fired from 4 units behind its aim point (away
  // from the player); returns how many it took (0 when it was never there).
  int shootDown(const std::string& path) {
    Handle<GameObject> enemy(f.scene().findPath(path).get());
    TemplateRef bullet = bulletTemplate(f, "BulletTank");
    int shots = 0;
    while (enemy && shots < 100) {
      const Vector3 aim = enemy->transform().getChild(0).position();
      ++shots;
      flyOut(f, fireBullet(f.scene(), bullet, aim + Vector3(0, 0, 4), aim));
      f.step();
    }
    return shots;
  }

  EngineFixture f;
  LogCapture log;
};

}  // namespace tri::test
