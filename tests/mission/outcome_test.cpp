/*
 * Plays the end of a mission in the real gameplay scene: the last kill, the fall into water, the
 * revive offer and the buttons of the dialogs that follow. An outcome runs in two stages: the call
 * logs "complete" or "fail" at once, and its dialog appears three seconds of game time later and
 * stops time. The tests therefore step 3.05 seconds to pass that delay, and whatever leaves a
 * dialog has to set the time scale back to 1. Progress is read back from the stored keys, and
 * loops over cases call freshRun() first so that no case sees the values of the one before.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "menu/MainMenuScriptNew.h"
#include "mission/MissionFixture.h"
#include "platform/physics/Rigidbody.h"
#include "platform/present/Animator.h"
#include "platform/present/AudioSource.h"
#include "platform/readymade/OrbitCamera.h"
#include "platform/scene/Assets.h"
#include "platform/scene/SceneManager.h"

namespace tri::test {
namespace {

using MissionOutcome = MissionTest;

// The mission has three enemies, and the enemies are woken before the first shot. At 2/3 only the
// checkpoint line is logged; the third kill makes both numbers equal, which sets the flag and
// hides the game buttons in the same call.
TEST_F(MissionOutcome, TheCounterShowsDestroyedOverTotalAndCompletesOnlyOnEquality) {
  loadGameplay();
  f.step();
  gameplay().EnemyActive();
  f.step();
  EXPECT_GT(shootDown("Enemies/Mission1/Enemy1"), 0);
  EXPECT_GT(shootDown("Enemies/Mission1/Enemy2"), 0);
  EXPECT_EQ(text("Canvas/HUD/Counter"), "2/3");
  EXPECT_TRUE(log.has("chkpoint2"));
  EXPECT_FALSE(log.has("complete"));
  EXPECT_GT(shootDown("Enemies/Mission1/Enemy3"), 0);
  EXPECT_EQ(text("Canvas/HUD/Counter"), "3/3");
  EXPECT_TRUE(log.has("complete"));
  EXPECT_TRUE(GameplayScriptNew::isGameComplete);
  EXPECT_FALSE(gameButtonsShown());

  // The second stage comes 3 seconds of game time later; the game runs on meanwhile.
  f.stepSeconds(2.9f);
  EXPECT_FALSE(active("Canvas/GameCompleteDialog"));
  EXPECT_EQ(Time::timeScale(), 1);
  // 2.9 + 0.15 = 3.05 seconds, so the two checks stand on either side of the three-second delay.
  f.stepSeconds(0.15f);
  EXPECT_TRUE(active("Canvas/GameCompleteDialog"));
  EXPECT_EQ(Time::timeScale(), 0);
  EXPECT_EQ(log.count("ads: secondary: showed interstitial"), 1);
}

// The count goes from 2 straight to 4 against a total of 3, so no call ever sees 3 == 3. The
// counter still shows the true numbers, and the 4 seconds of waiting would have brought up a
// dialog that was due after 3.
TEST_F(MissionOutcome, ACountThatSkipsPastTheTotalNeverCompletes) {
  loadGameplay();
  GameplayScriptNew::chkpoint = 2;
  gameplay().countchkpoint();
  GameplayScriptNew::chkpoint = 4;
  gameplay().countchkpoint();
  EXPECT_EQ(text("Canvas/HUD/Counter"), "4/3");
  f.stepSeconds(4);
  EXPECT_FALSE(log.has("complete"));
  EXPECT_FALSE(active("Canvas/GameCompleteDialog"));
}

// Zero destroyed of zero is equal too, yet it must not count as a win, or a mission with an empty
// group would be over as soon as it was counted.
TEST_F(MissionOutcome, AnEnemyGroupWithoutChildrenCountsZeroAndNeverCompletes) {
  auto scene = gameplayJson();
  for (auto& o : scene["objects"])
    if (o["name"] == "Enemies") o["children"].push_back({{"name", "Mission3"}, {"active", false}});
  auto& g = component(scene, "GameController", "GameplayScriptNew");
  // The spawn point and the enemy group of a mission share one index in two lists, so both lists
  // grow together. The new group is last, which makes its mission number the new size of the list.
  g["spawnP"].push_back("SpawnPoints/Mission1");
  g["levels"].push_back("Enemies/Mission3");
  store("CurrentLevel", static_cast<int>(g["levels"].size()));
  loadGameplay(scene);
  EXPECT_EQ(text("Canvas/HUD/Counter"), "0/0");
  f.stepSeconds(4);
  EXPECT_FALSE(log.has("complete"));
  EXPECT_FALSE(active("Canvas/GameCompleteDialog"));
}

// The reward is 500 times the mission played: mission 4 pays 2000, and 100 + 2000 = 2100. The
// unlocked count rises by one only if the mission played equals it, so winning mission 2 with 5
// unlocked leaves 5. For the rich player 2147483400 + 500 would pass the largest int, so the cash
// stops at 2147483647. A stored 11 is played as mission 1, which is not the highest open mission,
// so 11 stays.
TEST_F(MissionOutcome, WinningPaysFiveHundredPerMissionAndUnlocksOnlyFromTheHighestOpenMission) {
  struct Case {
    int mission, unlocked;
    // Without a value the key is left out of the store, and the reward is then added to zero.
    std::optional<int> cash;
    const char* label;
    int cashAfter, unlockedAfter;
  } cases[] = {
      {4, 4, 100, "2000", 2100, 5},
      {2, 5, std::nullopt, "1000", 1000, 5},
      {3, 3, std::nullopt, "1500", 1500, 4},
      {10, 10, std::nullopt, "5000", 5000, 11},  // the last mission opens one past the last button
      {1, 1, 2147483400, "500", 2147483647, 2},  // a hand-edited store cannot overflow the cash
      // A stored mission the scene cannot play was played as mission 1, and is paid as mission 1.
      {-3, 1, 100, "500", 600, 2},
      {11, 11, std::nullopt, "500", 500, 11},
  };
  auto scene = gameplayJson();
  for (const Case& c : cases) {
    SCOPED_TRACE("mission " + std::to_string(c.mission) + " with " + std::to_string(c.unlocked) + " unlocked");
    freshRun();
    store("CurrentLevel", c.mission);
    store("totalLevels", c.unlocked);
    if (c.cash) store("UserCash", *c.cash);
    loadGameplay(scene);
    gameplay().GameCompleteforAdsCalling();
    f.stepSeconds(3.05f);
    ASSERT_TRUE(active("Canvas/GameCompleteDialog"));
    EXPECT_EQ(text("Canvas/GameCompleteDialog/RewardCash"), c.label);
    EXPECT_EQ(stored("UserCash"), c.cashAfter);
    EXPECT_EQ(stored("totalLevels"), c.unlockedAfter);
    // The win leaves the stored mission alone, even a number the scene cannot play, such as -3.
    EXPECT_EQ(stored("CurrentLevel"), c.mission);
  }
}

// An absent key counts as music on, as 1 does, and 2 is off. The switch governs both the win and
// the lose sound, and only a sound that is really played may stop the music.
TEST_F(MissionOutcome, OutcomeSoundsFollowTheMusicSwitch) {
  struct Case {
    std::optional<int> music;
    bool outcomeFail;
    const char* clip;
    int plays;
  } cases[] = {
      {std::nullopt, true, "lose", 1},
      {1, false, "win", 1},
      {2, true, "lose", 0},
      {2, false, "win", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.clip) + " with Music " + (c.music ? std::to_string(*c.music) : "absent"));
    freshRun();
    if (c.music) store("Music", *c.music);
    loadGameplay();
    f.step();
    AudioSource& music = *object("Audio/Music").getComponent<AudioSource>();
    // Taken before the outcome, because with music off the test asks only that the state does not
    // change, whichever it was.
    const bool playingBefore = music.isPlaying();
    if (c.outcomeFail)
      gameplay().GameFailforAdsCalling();
    else
      gameplay().GameCompleteforAdsCalling();
    f.stepSeconds(3.05f);
    EXPECT_EQ(AudioLog::count(c.clip), c.plays);
    if (c.plays) {
      EXPECT_FALSE(music.isPlaying()) << "the music stops for the outcome sound";
    } else {
      EXPECT_EQ(music.isPlaying(), playingBefore) << "with music off nothing is stopped";
    }
  }
}

// The two delays overlap. The fail is called at 0 s and its dialog is due at 3 s; the completion
// is called at 1 s and is due at 4 s. At 3.05 s the fail dialog has stopped time with about 0.95 s
// of the completion's delay left.
TEST_F(MissionOutcome, AFailDialogAtTimeScaleZeroHoldsALaterCompletionUntilTimeRunsAgain) {
  loadGameplay();
  f.step();
  gameplay().GameFailforAdsCalling();
  f.stepSeconds(1);
  gameplay().GameCompleteforAdsCalling();  // the last enemy, a second after the fall
  f.stepSeconds(2.05f);
  EXPECT_TRUE(active("Canvas/GameFailDialog"));
  EXPECT_EQ(Time::timeScale(), 0);
  f.stepSeconds(5);
  EXPECT_FALSE(active("Canvas/GameCompleteDialog")) << "no delayed call falls due at time scale 0";

  // The wait resumes where it stopped rather than starting again: 3.05 + 0.9 = 3.95 s is still too
  // early, and another 0.15 s passes the 4 s mark.
  Time::setTimeScale(1);
  f.stepSeconds(0.9f);
  EXPECT_FALSE(active("Canvas/GameCompleteDialog"));
  f.stepSeconds(0.15f);
  EXPECT_TRUE(active("Canvas/GameCompleteDialog"));
  EXPECT_EQ(Time::timeScale(), 0);
}

TEST_F(MissionOutcome, RestartReloadsTheMissionAtTimeScaleOneFromEitherDialog) {
  struct Case {
    const char* name;
    // Brings up the dialog that stops time. The fail dialog has to wait out its delay, while the
    // pause takes effect without one.
    std::function<void(MissionTest&)> freeze;
    const char* button;
  } cases[] = {
      {"fail dialog",
       [](MissionTest& t) {
         t.gameplay().GameFailforAdsCalling();
         t.f.stepSeconds(3.05f);
       },
       "Canvas/GameFailDialog/RestartButton"},
      {"pause dialog", [](MissionTest& t) { t.gameplay().PauseButtonClicked(); },
       "Canvas/PauseDialog/Panel/RestartButton"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshRun();
    loadGameplay();
    f.step();
    c.freeze(*this);
    f.step();
    ASSERT_EQ(Time::timeScale(), 0);
    const int loads = f.engine().scenes().loadCount();
    click(c.button);
    // Checked before the next step: the click itself restores the time scale and shows the loading
    // picture, and the scene is replaced only in the step after it. The load counter is read
    // before the click so that exactly one load can be told from two.
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_TRUE(object("Canvas/Loading").getComponent<Image>()->enabled());
    EXPECT_TRUE(active("Canvas/Loading/Spinner"));
    f.step();
    EXPECT_EQ(f.engine().scenes().loadCount(), loads + 1);
    EXPECT_EQ(f.scene().name(), "Gameplay");
    EXPECT_EQ(log.count("CurrentBus1"), 2) << "the new mission set itself up";
    EXPECT_FALSE(active("Canvas/GameFailDialog"));
    EXPECT_FALSE(object("Canvas/Loading").getComponent<Image>()->enabled());
    f.stepSeconds(1);
    EXPECT_GT(Time::time(), 0.9f);
    EXPECT_EQ(Time::timeScale(), 1);
  }
}

// The menu learns of the win through a static flag, which outlives the scene that set it. The
// stored mission stays 2 while the unlocked count has gone to 3.
TEST_F(MissionOutcome, NextOpensTheMenuWithNextClickSetAndTheWonMissionStillStored) {
  store("CurrentLevel", 2);
  store("totalLevels", 2);
  loadGameplay();
  gameplay().GameCompleteforAdsCalling();
  f.stepSeconds(3.05f);
  click("Canvas/GameCompleteDialog/NextButton");
  EXPECT_TRUE(MainMenuScriptNew::NextClick);
  EXPECT_EQ(Time::timeScale(), 1);
  f.step();
  EXPECT_EQ(f.scene().name(), "MBL");
  EXPECT_TRUE(MainMenuScriptNew::NextClick) << "the flag crosses the load";
  EXPECT_EQ(stored("CurrentLevel"), 2);
  EXPECT_EQ(stored("totalLevels"), 3);
  EXPECT_EQ(AudioLog::count("buttonclick"), 2) << "next clicks, then runs home, which clicks again";
}

// Leaving by Home must not look like leaving by Next, so the flag stays false. Both dialogs stand
// at time scale 0, and the click has to lift that before the menu loads.
TEST_F(MissionOutcome, HomeFromTheFailDialogOrThePauseDialogOpensTheMenu) {
  for (const char* button : {"Canvas/GameFailDialog/HomeButton", "Canvas/PauseDialog/Panel/HomeButton"}) {
    SCOPED_TRACE(button);
    freshRun();
    loadGameplay();
    f.step();
    if (std::string(button).find("Pause") != std::string::npos) {
      gameplay().PauseButtonClicked();
    } else {
      gameplay().GameFailforAdsCalling();
      f.stepSeconds(3.05f);
    }
    click(button);
    EXPECT_EQ(Time::timeScale(), 1);
    f.step();
    EXPECT_EQ(f.scene().name(), "MBL");
    EXPECT_FALSE(MainMenuScriptNew::NextClick);
  }
}

// The checkpoint is already recorded when the player is moved away and turned, so a respawn that
// did nothing would fail the position and rotation checks. The body is made kinematic in the call,
// which keeps physics from moving it until the second is over.
TEST_F(MissionOutcome, TheRespawnLiftsThePlayerAboveTheCheckpointAndReleasesItOneSecondLater) {
  store("CurrentLevel", 2);
  loadGameplay();
  f.stepSeconds(1);
  Transform& player = object("Player/RoboPlayer").transform();
  Rigidbody& body = *object("Player/RoboPlayer").getComponent<Rigidbody>();
  player.setPosition({-20, 0, -20});
  player.setRotation(math::euler(0, 200, 0));
  object("Canvas/RevivePanel").setActive(true);
  f.step();
  click("Canvas/RevivePanel/Box/ReviveButton");

  const Vector3 lifted = GameCompletFailScript::chkPointP + Vector3(0, 1, 0);
  EXPECT_EQ(player.position(), lifted);
  // Compared as an angle, since two quaternions can differ in their numbers and still be the same
  // rotation.
  EXPECT_LT(math::angle(player.rotation(), GameCompletFailScript::chkPointR), 0.01f);
  EXPECT_TRUE(body.isKinematic);
  EXPECT_FALSE(active("Canvas/RevivePanel"));
  EXPECT_TRUE(gameButtonsShown());
  EXPECT_FALSE(GameplayScriptNew::isGameComplete);

  f.stepSeconds(0.95f);
  EXPECT_NEAR(player.position().y, lifted.y, 1e-4f) << "held in place for a second";
  // 0.95 + 0.3 = 1.25 seconds since the respawn, which leaves about a quarter of a second of free
  // fall after the release.
  f.stepSeconds(0.3f);
  EXPECT_FALSE(body.isKinematic);
  EXPECT_LT(player.position().y, lifted.y - 0.05f) << "physics takes it again and it falls";
  EXPECT_EQ(log.errors(), 0) << log.dump();
}

// A zero position with a zero quaternion stands for "nothing recorded". Such a quaternion is no
// rotation and must not reach the player, so the respawn keeps the player's own facing and lifts
// it from where it is, y 3 to 4, with one warning.
TEST_F(MissionOutcome, WithoutARecordedCheckpointTheRespawnRevivesThePlayerWhereItStands) {
  loadGameplay();
  f.step();
  GameCompletFailScript::chkPointP = Vector3(0, 0, 0);
  GameCompletFailScript::chkPointR = Quaternion(0, 0, 0, 0);
  Transform& player = object("Player/RoboPlayer").transform();
  player.setPosition({5, 3, 5});
  const Quaternion facing = math::euler(0, 45, 0);
  player.setRotation(facing);
  call("GameController", "GameCompletFailScript", "ReSpawnVehicls");
  EXPECT_EQ(player.position(), Vector3(5, 4, 5));
  EXPECT_TRUE(math::isUnitQuaternion(player.rotation()));
  EXPECT_LT(math::angle(player.rotation(), facing), 0.01f);
  EXPECT_EQ(log.warnings(), 1) << log.dump();
}

// A broken reference has to stop the load instead of surfacing in the middle of a respawn or an
// outcome. Each case damages one reference in a fresh copy of the scene, and the error must name
// both the object and the field so that the scene can be mended.
TEST_F(MissionOutcome, ASceneWhoseOutcomeComponentsOrDialogsTheRespawnAndOutcomesReachAreMissingIsRefused) {
  using Json = nlohmann::json;
  struct Case {
    const char* path;
    const char* field;
    std::function<void(Json& scene)> breakIt;
  };
  const Case cases[] = {
      {"Zones/Water", "field 'reviveButton'",
       [](Json& s) { component(s, "Zones/Water", "GameCompletFailScript").erase("reviveButton"); }},
      {"GameController", "field 'reviveButton'",
       [](Json& s) { component(s, "GameController", "GameCompletFailScript").erase("reviveButton"); }},
      {"GameController", "field 'vehicles' of 'GameController#GameplayScriptNew': entry 1 'Intro/Showcase2'",
       [](Json& s) { component(s, "GameController", "GameplayScriptNew")["vehicles"][1] = "Intro/Showcase2"; }},
      {"GameController", "field 'GameFailDialog'",
       [](Json& s) { component(s, "GameController", "GameplayScriptNew").erase("GameFailDialog"); }},
      {"GameController", "field 'GameCompleteDialog'",
       [](Json& s) { component(s, "GameController", "GameplayScriptNew").erase("GameCompleteDialog"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    freshRun();
    auto scene = gameplayJson();
    c.breakIt(scene);
    f.writeScene("Gameplay", scene.dump());
    const std::string error = f.loadError("Gameplay");
    EXPECT_NE(error.find("object '" + std::string(c.path) + "'"), std::string::npos) << error;
    EXPECT_NE(error.find(c.field), std::string::npos) << error;
  }
}

// The respawn freezes the body first; whatever it reaches afterwards must not leave it frozen.
TEST_F(MissionOutcome, ARespawnFromAnyOutcomeComponentReleasesThePlayerAndOneThatCannotRunFreezesNothing) {
  loadGameplay();
  f.step();
  Rigidbody& body = *object("Player/RoboPlayer").getComponent<Rigidbody>();
  // Called on the water's component, not the controller's: the release a second later must work
  // from either one.
  call("Zones/Water", "GameCompletFailScript", "ReSpawnVehicls");
  EXPECT_TRUE(body.isKinematic);
  f.stepSeconds(1.05f);
  EXPECT_FALSE(body.isKinematic);

  // A water volume copied from a template cannot name the scene's revive panel: a respawn on it
  // stops before it freezes the body.
  f.writeTemplate("Pond", R"({"name": "Pond", "tag": "Water", "components": [
      { "type": "BoxCollider", "isTrigger": true }, { "type": "GameCompletFailScript" } ] })");
  std::string error;
  TemplateRef pond = f.engine().assets().loadTemplate("Pond", &error);
  ASSERT_TRUE(pond) << error;
  GameObject& copy = f.scene().instantiate(pond, Vector3(80, 0, 0), math::kIdentity);
  f.step();
  // The call comes straight from the test, so the exception arrives here. The body's state
  // afterwards shows that the references are checked before anything is frozen.
  EXPECT_THROW(copy.getComponent<GameCompletFailScript>()->ReSpawnVehicls(), MissingReferenceError);
  EXPECT_FALSE(body.isKinematic);
  EXPECT_EQ(log.errors(), 0) << log.dump();
}

// Saying no takes the same path as any other fail: the log line comes with the click and the
// dialog after the usual delay.
TEST_F(MissionOutcome, DecliningTheReviveFailsTheMission) {
  loadGameplay();
  object("Canvas/RevivePanel").setActive(true);
  f.step();
  click("Canvas/RevivePanel/Box/NoThanksButton");
  EXPECT_FALSE(active("Canvas/RevivePanel"));
  EXPECT_TRUE(log.has("fail"));
  f.stepSeconds(3.05f);
  EXPECT_TRUE(active("Canvas/GameFailDialog"));
}

// Both the player's name and the volume's tag must match exactly, case included: "water" does not
// fail the mission. A fail also hands the camera over, with the orbit switched off and the
// animator's "On" set.
TEST_F(MissionOutcome, TheWaterVolumeFailsOnlyForTheRobotAndOnlyWhenTaggedWater) {
  struct Case {
    const char* playerName;
    const char* zoneTag;
    bool fails;
  } cases[] = {
      {"RoboPlayer", "Water", true},
      {"Robot", "Water", false},
      {"RoboPlayer", "Ground", false},
      {"RoboPlayer", "water", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.playerName) + " into a volume tagged " + c.zoneTag);
    freshRun();
    loadGameplay();
    f.step();
    // The buttons are shown first, so that hiding them is a visible effect of the fail and their
    // staying is a real result in the other cases.
    gameplay().ShowGameButtons();
    object("Zones/Water").setTag(c.zoneTag);
    GameObject& player = object("Player/RoboPlayer");
    player.setName(c.playerName);
    // Placed straight inside the volume; the 0.2 seconds give physics time to report the contact,
    // and the count of 1 shows that staying inside does not fail again.
    player.transform().setPosition(object("Zones/Water").transform().position());
    f.stepSeconds(0.2f);
    EXPECT_EQ(log.count("fail"), c.fails ? 1 : 0) << log.dump();
    GameObject& camera = object("Main Camera");
    EXPECT_EQ(camera.getComponent<OrbitCamera>()->enabled(), !c.fails);
    EXPECT_EQ(camera.getComponent<Animator>()->getBool("On"), c.fails);
    EXPECT_EQ(gameButtonsShown(), !c.fails);
    EXPECT_EQ(log.errors(), 0) << log.dump();
  }
}

// The number shown is the time left, rounded down: after 0.25 s, 9.75 s are left and it reads 9.
// After 1 + 38 steps, 9.75 s have gone and it reads 0 with the panel still up. The 40th step
// reaches 10 s and fails the mission. Steps of 0.25 add up without rounding error, so the limit is
// hit exactly.
TEST_F(MissionOutcome, TheReviveCountdownFailsTheMissionOnceAfterTenSecondsOfGameTime) {
  loadGameplay();
  f.step();
  object("Canvas/RevivePanel").setActive(true);
  EXPECT_EQ(text("Canvas/RevivePanel/Box/Counter"), "10");
  f.step(1, 0.25f);
  EXPECT_EQ(text("Canvas/RevivePanel/Box/Counter"), "9");
  f.step(38, 0.25f);
  EXPECT_EQ(text("Canvas/RevivePanel/Box/Counter"), "0");
  EXPECT_TRUE(active("Canvas/RevivePanel"));
  EXPECT_FALSE(log.has("fail"));
  f.step(1, 0.25f);
  EXPECT_EQ(text("Canvas/RevivePanel/Box/Counter"), "0");
  EXPECT_EQ(log.count("fail"), 1);
  EXPECT_FALSE(active("Canvas/RevivePanel"));
  f.step(8, 0.25f);
  EXPECT_EQ(log.count("fail"), 1) << "the deactivated panel counts no further";

  // Shown again while time stands still, it keeps its first number.
  Time::setTimeScale(0);
  // The counter last read 0, so the 10 below also shows that each new showing starts the count
  // afresh.
  object("Canvas/RevivePanel").setActive(true);
  f.step(10, 0.25f);
  EXPECT_EQ(text("Canvas/RevivePanel/Box/Counter"), "10");
}

}  // namespace
}  // namespace tri::test
