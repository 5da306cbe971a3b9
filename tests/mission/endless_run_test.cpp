/*
 * Plays endless mode in the real gameplay scene and checks what the player sees, how the track
 * grows and how a run ends. The selected mode goes into the store before the scene loads, and the
 * distance tests then place the robot at chosen x positions instead of driving it. Distance is
 * counted from the start at x 400, so x 650 means 250 m. The last two tests cover the ways back to
 * the numbered missions: another mode, or a scene whose script has no endless run to play.
 */
#include <gtest/gtest.h>

#include <string>

#include "forms/TileManagerScript.h"
#include "mission/EndlessRunScript.h"
#include "mission/MissionFixture.h"
#include "platform/nav/NavigationWorld.h"
#include "platform/physics/Rigidbody.h"

using namespace tri;
using tri::test::MissionTest;

namespace {

class EndlessRun : public MissionTest {
 protected:
  Scene& startRun() {
    store("SelectedMode", 2);
    Scene& s = loadGameplay();
    f.step();
    return s;
  }
  GameObject& robot() { return object("Player/RoboPlayer"); }
  EndlessRunScript& run() { return *object("Endless").getComponent<EndlessRunScript>(); }
  TileManagerScript& track() { return *object("Endless/Track").getComponent<TileManagerScript>(); }
  // Carries the robot along the road centre to world x (kinematic meanwhile, so it does not fall or slide).
  void robotTo(float x) {
    robot().getComponent<Rigidbody>()->setKinematic(true);
    robot().transform().setPosition(Vector3(x, 0.1f, 0));
    f.step(2);
  }
};

TEST_F(EndlessRun, ModeTwoPlaysTheEndlessTrackInsteadOfAMission) {
  startRun();
  EXPECT_TRUE(gameplay().playsEndlessRun());
  EXPECT_EQ(text("Canvas/HUD/MissionLabel"), "ENDLESS");
  EXPECT_EQ(text("Canvas/HUD/Counter"), "0");
  EXPECT_TRUE(active("Canvas/HUD/Distance"));
  EXPECT_EQ(text("Canvas/HUD/Distance"), "DISTANCE 0 m");
  for (const char* hidden : {"Environment", "Zones", "Scenery"}) EXPECT_FALSE(active(hidden)) << hidden;
  EXPECT_NEAR(robot().transform().position().x, 400, 0.5);
  EXPECT_NEAR(robot().transform().forward().x, 1, 1e-3) << "facing along the track";
  ASSERT_TRUE(active("Endless/Track"));
  EXPECT_EQ(track().tiles().size(), 2u);
  EXPECT_EQ(track().PlayerTransform->gameObject().path(), "Endless/Bikes/Robot1/Tracked");
  f.step();
  auto ground = f.scene().system<NavigationWorld>().nearestPoint(Vector3(700, 0, 0));
  ASSERT_TRUE(ground);
  EXPECT_NEAR(ground->y, 0, 0.3);

  // The mission's enemy group stays out; destroyed enemies only count up.
  click("Canvas/ObjectiveDialog/OkButton");
  f.stepSeconds(1.2f);
  EXPECT_FALSE(active("Enemies/Mission1"));
  for (int i = 0; i < 3; ++i) {  // as a destroyed enemy reports itself
    // The shared count goes up before the call, which then shows it. There is no total to reach,
    // so the label reads 3 and not 3/3.
    GameplayScriptNew::chkpoint += 1;
    gameplay().countchkpoint();
  }
  EXPECT_EQ(text("Canvas/HUD/Counter"), "3");
  // Three is also the full count of mission 1, whose label starts at 0/3, so a mission's ending
  // rule still at work would show here.
  EXPECT_FALSE(GameplayScriptNew::isGameComplete);
  EXPECT_EQ(log.errors(), 0) << log.dump();
}

TEST_F(EndlessRun, TheDistanceFollowsThePlayerAndTheTrackIsLaidAheadOfIt) {
  startRun();
  robotTo(650);
  EXPECT_EQ(text("Canvas/HUD/Distance"), "DISTANCE 250 m");
  EXPECT_EQ(track().tiles().size(), 2u);
  robotTo(700);
  EXPECT_EQ(text("Canvas/HUD/Distance"), "DISTANCE 300 m");
  EXPECT_FLOAT_EQ(track().nextTileX(), 1421 + 620.5f) << "a third tile at 1421";
  // Still two, although one was added: an earlier tile goes when a new one is laid, and the new
  // one is last in the list.
  EXPECT_EQ(track().tiles().size(), 2u);
  f.step();
  EXPECT_TRUE(f.scene().system<NavigationWorld>().nearestPoint(Vector3(1421, 0, 0))) << "the new tile is walkable";
  // The first random tile brings enemies, which come in once the navigation mesh covers its road.
  Transform* enemies = track().tiles().back()->transform().find("Enemies");
  ASSERT_NE(enemies, nullptr);
  EXPECT_TRUE(enemies->gameObject().activeSelf());
  robotTo(500);
  EXPECT_EQ(text("Canvas/HUD/Distance"), "DISTANCE 300 m") << "the farthest point counts";
  EXPECT_EQ(log.errors(), 0) << log.dump();
}

TEST_F(EndlessRun, TheRunEndsLikeAFailedMissionAndKeepsTheBestDistanceOnlyWhenBeaten) {
  struct Case {
    const char* name;
    int storedBest;  // < 0: none stored
    int expectedBest;
    bool written;
  } cases[] = {
      {"first run", -1, 300, true},
      {"beaten", 120, 300, true},
      {"not beaten", 900, 900, false},
      {"equalled", 300, 300, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshRun();
    // freshRun deletes the stored data, so the best goes in after it and before the load.
    if (c.storedBest >= 0) store("BestDistance", c.storedBest);
    startRun();
    // 300.6 m past the start has to be reported as 300: the fraction is dropped, not rounded up to
    // 301.
    robotTo(700.6f);
    // Into the sea under the track, as a fall off the road ends.
    robot().getComponent<Rigidbody>()->setKinematic(false);
    // x 720 would be 320 m, yet 300 is expected: the place of the fall adds nothing to the
    // distance.
    robot().transform().setPosition(Vector3(720, -11, 0));
    f.step(3);
    EXPECT_TRUE(log.has("fail"));
    EXPECT_TRUE(log.has("Distance 300 m")) << log.dump();
    EXPECT_EQ(log.has("BestDistance 300"), c.written);
    EXPECT_EQ(stored("BestDistance"), c.expectedBest);
    // The dialog follows the failure by about three seconds and freezes time, so the wait has to
    // outlast that delay.
    f.stepSeconds(3.1f);
    EXPECT_TRUE(active("Canvas/GameFailDialog"));
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_EQ(log.count("Distance 300 m"), 1) << "one end per run";
    Time::setTimeScale(1);
  }
}

TEST_F(EndlessRun, ModeOneAndAnUnsetModePlayTheNumberedMissions) {
  for (int mode : {0, 1, 3}) {
    SCOPED_TRACE(mode);
    freshRun();
    // 0 stands for no stored mode at all, the state of a fresh install.
    if (mode) store("SelectedMode", mode);
    loadGameplay();
    f.step();
    EXPECT_FALSE(gameplay().playsEndlessRun());
    EXPECT_EQ(text("Canvas/HUD/MissionLabel"), "MISSION 1");
    EXPECT_FALSE(active("Canvas/HUD/Distance"));
    EXPECT_FALSE(active("Endless/Track"));
    EXPECT_TRUE(active("Environment"));
  }
}

TEST_F(EndlessRun, ASceneWithoutAnEndlessRunPlaysTheMissionWithOneWarning) {
  auto scene = gameplayJson();
  // Only the script's reference goes. The Endless objects stay in the scene, so the missing link
  // alone must lead back to the mission.
  component(scene, "GameController", "GameplayScriptNew").erase("endlessRun");
  store("SelectedMode", 2);
  loadGameplay(scene);
  f.step();
  EXPECT_FALSE(gameplay().playsEndlessRun());
  EXPECT_EQ(text("Canvas/HUD/MissionLabel"), "MISSION 1");
  EXPECT_EQ(log.warnings(), 1) << log.dump();
  EXPECT_EQ(log.countContaining("\"SelectedMode\" is 2"), 1) << log.dump();
}

}  // namespace
