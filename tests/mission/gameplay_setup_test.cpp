/*
 * Checks how the gameplay scene sets itself up from stored numbers: the mission and its spawn
 * pose, the robot's textures, the music and the shared flags. Values go into the store, the scene
 * is loaded, and the outcome is read from labels, materials, transforms and the log. A number the
 * scene cannot play makes it use mission 1 or robot 1 and write one warning, while the stored
 * value stays. Testing mode is different: it overwrites the store with its own numbers.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "menu/MainMenuScriptNew.h"
#include "mission/MissionFixture.h"
#include "mission/vehicleControllerScript.h"
#include "platform/present/AudioSource.h"
#include "platform/present/Material.h"

namespace tri::test {
namespace {

using GameplaySetup = MissionTest;

// Reads the texture from the material that the gameplay script holds, which tells which robot the
// set-up has dressed.
std::string robotTexture(Scene& s) { return s.findFirst<GameplayScriptNew>()->Robot->mainTexture->name(); }

TEST_F(GameplaySetup, AFreshInstallPlaysMissionOneWithRobotOneAndMusicOn) {
  Scene& s = loadGameplay();
  f.step();
  EXPECT_TRUE(log.has("CurrentBus1")) << log.dump();
  EXPECT_EQ(text("Canvas/HUD/MissionLabel"), "MISSION 1");
  EXPECT_EQ(text("Canvas/HUD/Counter"), "0/3");
  GameplayScriptNew& g = gameplay();
  EXPECT_EQ(g.RobotGun->mainTexture->name(), "RobotGun1");
  EXPECT_EQ(robotTexture(s), "Robot1");
  EXPECT_EQ(g.RobotHead->mainTexture->name(), "RobotHead1");
  EXPECT_EQ(g.Tank->mainTexture->name(), "Tank1");
  EXPECT_EQ(g.Bird->mainTexture->name(), "Bird1");
  EXPECT_TRUE(object("Audio/Music").getComponent<AudioSource>()->enabled());
  EXPECT_FALSE(active("Enemies/Mission1"));
  EXPECT_FALSE(active("Enemies/Mission2"));
  EXPECT_FALSE(gameButtonsShown()) << "the objective dialog brings the buttons";
  EXPECT_FALSE(f.engine().prefs().hasKey("CurrentLevel")) << "the set-up only reads the store";
  EXPECT_EQ(log.errors(), 0) << log.dump();
  EXPECT_EQ(log.warnings(), 0) << log.dump();
}

TEST_F(GameplaySetup, TheSpawnPoseIsAppliedAndRecordedAsTheCheckpoint) {
  store("CurrentLevel", 2);
  // No step follows the load: the pose and the checkpoint must be in place by the time it returns.
  loadGameplay();
  Transform& player = object("Player/RoboPlayer").transform();
  Transform& spawn = object("SpawnPoints/Mission2").transform();
  EXPECT_EQ(player.position(), spawn.position());
  EXPECT_LT(math::angle(player.rotation(), spawn.rotation()), 0.01f);
  EXPECT_EQ(GameCompletFailScript::chkPointP, spawn.position());
  EXPECT_TRUE(math::isUnitQuaternion(GameCompletFailScript::chkPointR));
  EXPECT_LT(math::angle(GameCompletFailScript::chkPointR, spawn.rotation()), 0.01f);
  EXPECT_EQ(text("Canvas/HUD/Counter"), "0/4");
}

TEST_F(GameplaySetup, TestingModeStoresItsNumbersAndPlaysThem) {
  auto scene = gameplayJson();
  auto& g = component(scene, "GameController", "GameplayScriptNew");
  g["TestingMood"] = true;
  g["TestingModeNo"] = 2;
  g["TestingLevelNo"] = 5;
  g["TestingVehicleNo"] = 3;
  // Five missions, so that mission 5 exists.
  for (int i = 0; i < 3; ++i) {
    // Both lists grow together, since a mission number picks an entry from each: two entries plus
    // three make five.
    g["spawnP"].push_back("SpawnPoints/Mission1");
    g["levels"].push_back("Enemies/Mission1");
  }
  // Other numbers are stored first, so the checks below prove that the testing numbers replaced
  // them.
  store("CurrentLevel", 1);
  store("SelectedBus", 1);
  Scene& s = loadGameplay(scene);
  EXPECT_EQ(stored("SelectedMode"), 2);
  EXPECT_EQ(stored("CurrentLevel"), 5);
  EXPECT_EQ(stored("SelectedBus"), 3);
  // Mode 2 is the endless run, which labels itself instead of naming the stored mission.
  EXPECT_EQ(text("Canvas/HUD/MissionLabel"), "ENDLESS");
  EXPECT_EQ(robotTexture(s), "Robot3");
  EXPECT_TRUE(log.has("CurrentBus3"));
}

// The scene has two missions and three robots, so 11 and -3 are no missions, and 4, 0 and 7 are no
// robots. In the last case mission 1 is valid, so the single warning is about the robot.
TEST_F(GameplaySetup, AStoredNumberTheSceneCannotPlayFallsBackToTheFirstWithOneWarning) {
  struct Case {
    std::optional<int> level, robot;
    const char* key;  // named by the warning
  } cases[] = {
      {11, std::nullopt, "CurrentLevel"},
      {-3, std::nullopt, "CurrentLevel"},
      {std::nullopt, 4, "SelectedBus"},
      {std::nullopt, 0, "SelectedBus"},
      {1, 7, "SelectedBus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.level.value_or(0)) + "/" +
                 std::to_string(c.robot.value_or(0)));
    freshRun();
    if (c.level) store("CurrentLevel", *c.level);
    if (c.robot) store("SelectedBus", *c.robot);
    Scene& s = loadGameplay();
    // Several steps, so that a warning repeated in later frames would be counted too.
    f.step(5);
    EXPECT_EQ(log.warnings(), 1) << log.dump();
    EXPECT_EQ(log.countContaining(c.key), 1) << log.dump();
    EXPECT_EQ(log.errors(), 0) << log.dump();
    EXPECT_EQ(text("Canvas/HUD/MissionLabel"), "MISSION 1");
    EXPECT_EQ(text("Canvas/HUD/Counter"), "0/3");
    EXPECT_EQ(robotTexture(s), "Robot1");
    EXPECT_TRUE(log.has("CurrentBus1"));
    EXPECT_EQ(object("Player/RoboPlayer").transform().position().x, 0.0f);
    // A missing key reads as -1, so the cases that stored nothing also prove that the fallback
    // number was not written.
    EXPECT_EQ(stored("CurrentLevel"), c.level.value_or(-1)) << "the stored value is kept";
    EXPECT_EQ(stored("SelectedBus"), c.robot.value_or(-1)) << "the stored value is kept";
  }
}

// The sanitizer build is what catches an overflowing range check here: `n - 1` on INT_MIN.
TEST_F(GameplaySetup, TheExtremeStoredNumbersFallBackInTheSetUpTheSpawnTheRespawnAndTheReward) {
  for (int extreme : {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
    SCOPED_TRACE(extreme);
    freshRun();
    store("CurrentLevel", extreme);
    store("SelectedBus", extreme);
    Scene& s = loadGameplay();
    f.step(5);
    // Both numbers are bad, yet one warning is expected. The checks below look for each key
    // together with its value.
    EXPECT_EQ(log.warnings(), 1) << log.dump();
    EXPECT_EQ(log.countContaining("\"SelectedBus\" " + std::to_string(extreme)), 1) << log.dump();
    EXPECT_EQ(log.countContaining("\"CurrentLevel\" " + std::to_string(extreme)), 1) << log.dump();
    EXPECT_EQ(text("Canvas/HUD/MissionLabel"), "MISSION 1");
    EXPECT_EQ(robotTexture(s), "Robot1");
    EXPECT_TRUE(active("Intro/Showcase1")) << "the spawn trigger shows robot 1's entry";
    EXPECT_FALSE(active("Intro/Showcase2") || active("Intro/Showcase3"));

    // The panel is opened by hand, since only the respawn behind its button matters here: it puts
    // the robot one unit above the checkpoint.
    object("Canvas/RevivePanel").setActive(true);
    f.step();
    click("Canvas/RevivePanel/Box/ReviveButton");
    EXPECT_EQ(object("Player/RoboPlayer").transform().position(), GameCompletFailScript::chkPointP + Vector3(0, 1, 0));

    gameplay().GameCompleteforAdsCalling();
    f.stepSeconds(3.05f);
    EXPECT_EQ(text("Canvas/GameCompleteDialog/RewardCash"), "500") << "paid as the mission 1 it played";
    // Completing the mission must not count the stored number up either: INT_MAX + 1 would
    // overflow.
    EXPECT_EQ(stored("CurrentLevel"), extreme) << "the stored value is kept";
    EXPECT_EQ(log.errors(), 0) << log.dump();
  }
}

TEST_F(GameplaySetup, TheMusicSwitchEnablesOnOneDisablesOnTwoAndOtherwiseLeavesTheScenesSetting) {
  struct Case {
    std::optional<int> music;
    bool sceneEnabled;
    bool expected;
  } cases[] = {
      {std::nullopt, false, true}, {1, false, true}, {2, true, false}, {0, true, true},
      {0, false, false},           {7, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("Music " + (c.music ? std::to_string(*c.music) : std::string("absent")) + ", scene " +
                 (c.sceneEnabled ? "on" : "off"));
    freshRun();
    auto scene = gameplayJson();
    // For no value, 1 and 2 the scene starts with the opposite of the expected state, so only a
    // working switch passes. 0 and 7 expect the scene's own state back.
    component(scene, "Audio/Music", "AudioSource")["enabled"] = c.sceneEnabled;
    if (c.music) store("Music", *c.music);
    loadGameplay(scene);
    EXPECT_EQ(object("Audio/Music").getComponent<AudioSource>()->enabled(), c.expected);
  }
}

TEST_F(GameplaySetup, TheSetUpClearsTheMissionFlagsButNotTheOthers) {
  // Static flags keep their values across a load, so they are set first: whatever is false
  // afterwards was cleared by the set-up.
  GameplayScriptNew::fly = GameplayScriptNew::isLeft = GameplayScriptNew::isRight = true;
  GameplayScriptNew::isControlPressed = GameplayScriptNew::isGameComplete = true;
  GameplayScriptNew::chkpoint = 5;
  vehicleControllerScript::OnGround = false;
  MainMenuScriptNew::NextClick = true;
  loadGameplay();
  EXPECT_FALSE(GameplayScriptNew::fly || GameplayScriptNew::isLeft || GameplayScriptNew::isRight ||
               GameplayScriptNew::isControlPressed || GameplayScriptNew::isGameComplete);
  EXPECT_EQ(GameplayScriptNew::chkpoint, 0);
  EXPECT_FALSE(vehicleControllerScript::OnGround) << "flags of other classes survive the set-up";
  EXPECT_TRUE(MainMenuScriptNew::NextClick);
}

}  // namespace
}  // namespace tri::test
