/*
 * Runs scene loads through an engine fixture and checks when they take effect, what they tear down
 * and which requests are refused. The JSON scenes written in SetUp place a Lifeline component,
 * whose lifecycle hooks append to g_log, so the order of entries is the order of the engine's
 * calls. A test requests a load, steps the engine, then reads the scene name, the log or the load
 * count. g_log and processWide outlive a scene.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/scene/SceneManager.h"
#include "support/EngineFixture.h"

using namespace tri;

namespace {
std::vector<std::string> g_log;

class Lifeline : public Behaviour {
 public:
  std::string label;
  static inline int processWide = 0;  // a game flag: survives loads
  // The names given here are the ones used as strings elsewhere: "label" is filled from the scene
  // JSON, and "Later" is what invoke is given.
  static void describe(Describe<Lifeline>& d) {
    d.field("label", &Lifeline::label).call("Later", &Lifeline::Later).call("Reload", &Lifeline::Reload);
    d.call("GoB", &Lifeline::GoB).call("GoNowhere", &Lifeline::GoNowhere);
  }
  void Awake() override { g_log.push_back(label + ":Awake"); }
  void OnDisable() override { g_log.push_back(label + ":OnDisable"); }
  void OnDestroy() override { g_log.push_back(label + ":OnDestroy"); }
  void Later() { g_log.push_back(label + ":Later"); }
  void Reload() { SceneManager::reloadCurrent(); }
  void GoB() { SceneManager::loadScene("B"); }
  void GoNowhere() { SceneManager::loadScene("Nowhere"); }
};

// The label is pasted in unescaped, so a quote or backslash in it would break the JSON.
std::string sceneWith(const std::string& label) {
  return R"({"objects": [{"name": "Keeper", "components": [{"type": "TestLifeline", "label": ")" + label + R"("}]}]})";
}

class SceneLoads : public ::testing::Test {
 protected:
  void SetUp() override {
    TypeRegistry::add<Lifeline, Behaviour>("TestLifeline");
    g_log.clear();
    f.writeScene("A", sceneWith("a"));
    f.writeScene("B", sceneWith("b"));
    f.writeScene("Broken", R"({"objects": [{"name": "X", "components": [{"type": "NoSuchType"}]}]})");
  }
  // Looks the component up anew each time, because a load destroys the old one. Nothing is checked
  // for null, so the current scene must hold a Keeper.
  Lifeline& keeper() { return *f.scene().findObject("Keeper")->getComponent<Lifeline>(); }
  // List order gives the build indexes: A is 0, B is 1, Broken is 2.
  test::EngineFixture f{{"A", "B", "Broken"}};
};
}  // namespace

TEST_F(SceneLoads, ALoadIsServedAtTheEndOfTheFrameAfterTheOldSceneIsTornDown) {
  f.load("A");
  f.step();
  keeper().invoke("Later", 0.5f);
  Lifeline::processWide = 7;
  // Drops a:Awake, so the exact comparison below sees the switch alone.
  g_log.clear();

  keeper().GoB();
  EXPECT_EQ(f.scene().name(), "A") << "nothing happens before the end of the frame";
  f.step();
  EXPECT_EQ(f.scene().name(), "B");
  EXPECT_EQ(g_log, (std::vector<std::string>{"a:OnDisable", "a:OnDestroy", "b:Awake"}));
  // Gives the delayed call time to fire, had it survived the load.
  f.step(60);
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "a:Later"), 0) << "pending delayed calls die with their scene";
  EXPECT_EQ(Lifeline::processWide, 7);
}

TEST_F(SceneLoads, AReloadUsesTheCurrentScenesBuildIndex) {
  f.load("B");
  int loads = f.engine().scenes().loadCount();
  keeper().Reload();
  f.step();
  EXPECT_EQ(f.scene().name(), "B");
  EXPECT_EQ(f.scene().buildIndex(), 1);
  EXPECT_EQ(f.engine().scenes().loadCount(), loads + 1);
}

TEST_F(SceneLoads, NamesOutsideTheBuildListAndBrokenScenesAreRefusedAndTheGameGoesOn) {
  f.load("A");
  LogCapture log;
  keeper().GoNowhere();
  f.step();
  EXPECT_EQ(f.scene().name(), "A");
  EXPECT_EQ(log.countContaining("'Nowhere' is not in the build list"), 1) << log.dump();

  SceneManager::loadScene("Broken");
  f.step();
  EXPECT_EQ(f.scene().name(), "A") << "a scene that fails to load leaves the current one running";
  EXPECT_EQ(log.countContaining("NoSuchType"), 1) << log.dump();

  for (const char* name : {"../A", "/etc/passwd", "A/../../x", ""}) {
    std::string error;
    EXPECT_FALSE(f.engine().scenes().loadNow(name, &error)) << name;
    EXPECT_FALSE(error.empty());
  }
  // Three scenes make 0 to 2 the valid indexes, so both requests fall outside.
  SceneManager::loadScene(-1);
  SceneManager::loadScene(99);
  f.step();
  EXPECT_EQ(f.scene().name(), "A");
}
