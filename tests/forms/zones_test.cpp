/*
 * Places a bird at fixed points of a loaded scene, steps the physics and checks what the zones
 * there do to the mission flags, the bird's parts, the log and the dialogs. The flags are static
 * members and outlive a scene, so several loops here reset them before loading the next one. The
 * later tests build their scenes from JSON: some must be refused at load with an error that says
 * what is wrong and where, and one runs a trigger that shows a robot and hides its group after a
 * delay.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "forms/FormsFixture.h"
#include "mission/SpawnPlayerScript.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/present/AudioSource.h"
#include "platform/readymade/TouchOrbitCamera.h"
#include "platform/services/Prefs.h"

using namespace tri;
using tri::test::FormsTest;

class BirdZones : public FormsTest {
 protected:
  // The scene needs one frame before the change into the bird. A failed assertion here makes gtest
  // skip the test body, so the tests can count on starting as a bird that is on the ground.
  void SetUp() override {
    FormsTest::SetUp();
    loadScene();
    f.step();
    toBird();
    ASSERT_TRUE(form(2).activeSelf());
    ASSERT_TRUE(vehicleControllerScript::OnGround);
  }
  GameObject& bird() { return form(2); }
  // Puts the bird at `p` and runs a few physics steps so that the zones there notice it.
  void flyTo(const Vector3& p) {
    // The bird is placed, not flown, so zones between two points are never touched: going from z
    // 50 to z 200 skips the fail zone at z 100.
    bird().transform().setPosition(p);
    f.step(3);
  }
  // z 50 lies outside the ground the bird starts on, and leaving that ground is what clears
  // OnGround. The bird must therefore be inside a ground zone when this is called.
  void takeOff() {
    flyTo({0, 0, 50});
    ASSERT_FALSE(vehicleControllerScript::OnGround);
  }
  // Reads the child's own switch, which hiding the bird itself does not alter.
  bool child(int i) { return bird().transform().getChild(i).gameObject().activeSelf(); }
};

TEST_F(BirdZones, LeavingTheGroundTakesOffAndEnteringGroundLandsTheBirdAsTheRobot) {
  takeOff();
  EXPECT_TRUE(bird().activeSelf());
  // Landing has two stages: the bird gives way to the BirdToRobot model at once, and the robot
  // appears only when playModel(2) has run that model through.
  flyTo({0, 0, 200});
  EXPECT_TRUE(vehicleControllerScript::OnGround);
  EXPECT_FALSE(bird().activeSelf());
  EXPECT_TRUE(model("BirdToRobot").activeSelf());
  playModel(2);
  EXPECT_TRUE(form(0).activeSelf());
  // The robot has to appear where the bird came down, not where the robot was last used.
  EXPECT_NEAR(form(0).transform().position().z, 200, 1);
  EXPECT_FALSE(GameplayScriptNew::fly);
  EXPECT_FALSE(flight().enabled());
}

TEST_F(BirdZones, AFailZoneIsIgnoredOnTheGroundAndCrashesAFlyingBird) {
  // At x -6 a fail zone overlaps the starting ground. OnGround is still true there, so the touch
  // must not end the mission.
  flyTo({-6, 0, 0});
  EXPECT_FALSE(GameplayScriptNew::isGameComplete) << "inside a ground zone";
  EXPECT_TRUE(flight().enabled());

  // Back to the middle of the ground first, so that the take-off starts clear of the fail zone.
  flyTo({0, 0, 0});
  takeOff();
  flyTo({0, 0, 100});
  EXPECT_TRUE(GameplayScriptNew::isGameComplete);
  EXPECT_TRUE(log.has("fail"));
  // A crash leaves child 0 as it was, while sinking in water hides it; children 1 and 2 end up the
  // same in both cases.
  EXPECT_TRUE(child(0)) << "child 0 unchanged";
  EXPECT_TRUE(child(1));
  EXPECT_FALSE(child(2));
  EXPECT_EQ(follow().target.get(), nullptr);
  EXPECT_FALSE(flight().enabled());
  EXPECT_FALSE(bird().getComponent<Animator>()->enabled());
  // The collider stops being a trigger, so the wreck is a solid body from here on.
  EXPECT_FALSE(bird().getComponent<BoxCollider>()->isTrigger);
  EXPECT_FALSE(bird().getComponent<AudioSource>()->enabled());
  f.stepSeconds(3.1f);
  EXPECT_TRUE(object("Canvas/FailDialog").activeSelf());
  EXPECT_EQ(log.errors(), 0) << log.dump();
}

TEST_F(BirdZones, WaterSinksTheBirdOnTheGroundAndInFlight) {
  // Both cases expect the same result: unlike a fail zone, water also ends the mission for a bird
  // that is on the ground.
  struct Case {
    const char* name;
    bool flying;
    Vector3 water;
  };
  for (const Case c : {Case{"on the ground", false, {0, 0, -6}}, Case{"flying", true, {0, 0, -100}}}) {
    SCOPED_TRACE(c.name);
    // The first case leaves isGameComplete set. Without the reset and the reload the second would
    // start in a mission that is already over.
    test::resetGameFlags();
    loadScene();
    f.step();
    toBird();
    if (c.flying) takeOff();
    flyTo(c.water);
    EXPECT_TRUE(GameplayScriptNew::isGameComplete);
    // Exactly one fail, although the bird spends three physics steps at the water.
    EXPECT_EQ(log.count("fail"), 1);
    EXPECT_FALSE(child(0));
    EXPECT_TRUE(child(1));
    EXPECT_FALSE(child(2));
    EXPECT_EQ(follow().target.get(), nullptr);
    EXPECT_FALSE(flight().enabled());
    // The height is taken after the bird has met the water, so the drop of more than 0.5 in the
    // next half second is the sinking alone.
    const float y = bird().transform().position().y;
    f.stepSeconds(0.5f);
    EXPECT_LT(bird().transform().position().y, y - 0.5f) << "gravity pulls it under";
    // Otherwise the fail logged by this case would make the next case count two.
    log.clear();
  }
}

TEST_F(BirdZones, AfterTheMissionEndedFinishAndGroundZonesDoNothing) {
  takeOff();
  flyTo({0, 0, 100});
  ASSERT_TRUE(log.has("fail"));
  flyTo({0, 0, -200});
  EXPECT_FALSE(log.has("complete")) << "a finish after a fail";
  EXPECT_TRUE(GameplayScriptNew::isGameComplete);
}

TEST_F(BirdZones, AFinishZoneWinsAndAGroundZoneAfterItDoesNotLand) {
  takeOff();
  // The bird jumps straight from open air into the finish zone at z -200.
  flyTo({0, 0, -200});
  EXPECT_TRUE(log.has("complete"));
  EXPECT_TRUE(GameplayScriptNew::isGameComplete);
  EXPECT_EQ(follow().target.get(), nullptr);
  // A win stops the camera following but leaves the flight running; a crash or a sink switches
  // both off.
  EXPECT_TRUE(flight().enabled());
  // The stop at z 50 takes the bird out of the finish zone, so the ground at z 200 is then entered
  // from open air, just as in a normal landing.
  flyTo({0, 0, 50});
  flyTo({0, 0, 200});
  EXPECT_TRUE(bird().activeSelf()) << "no landing once the mission is over";
  EXPECT_FALSE(model("BirdToRobot").activeSelf());
  f.stepSeconds(3.1f);
  EXPECT_TRUE(object("Canvas/CompleteDialog").activeSelf());
}

TEST_F(BirdZones, ShowingTheBirdAgainCountsAsOnTheGroundAndClearsTheEndedMarkOnlyWithoutAnOutcome) {
  // No outcome under way: a stale mark is cleared as the bird arrives.
  GameplayScriptNew::isGameComplete = true;
  // Set to the wrong value by hand, so that the check below can pass only if showing the bird sets
  // it.
  vehicleControllerScript::OnGround = false;
  bird().setActive(false);
  bird().setActive(true);
  EXPECT_FALSE(GameplayScriptNew::isGameComplete);
  EXPECT_TRUE(vehicleControllerScript::OnGround);
  // takeOff() works by leaving a ground zone, so the bird has to be registered inside one again
  // first.
  f.step(3);  // the shown bird's body rejoins the ground zone it stands in

  // After a crash the mission stays failed, however often the bird is shown again.
  takeOff();
  flyTo({0, 0, 100});
  ASSERT_TRUE(GameplayScriptNew::isGameComplete);
  bird().setActive(false);
  bird().setActive(true);
  EXPECT_TRUE(GameplayScriptNew::isGameComplete);
  EXPECT_TRUE(vehicleControllerScript::OnGround);
}

TEST_F(BirdZones, ABirdArrivingAfterTheMissionFailedLeavesItFailed) {
  birdToRobot();
  click("Canvas/Controls/RobotPanel/BirdButton");
  f.stepSeconds(1);
  // The fail falls between the button press and the bird's arrival. The arriving bird would clear
  // a stale mark, but here an outcome is under way and the mark must stay.
  gameplay().GameFailforAdsCalling();  // the revive declined while the change into the bird plays
  playModel(1);
  ASSERT_TRUE(bird().activeSelf());
  EXPECT_TRUE(GameplayScriptNew::isGameComplete);
  takeOff();
  flyTo({0, 0, -200});
  EXPECT_FALSE(log.has("complete")) << "the finish zone stays disarmed";
  f.stepSeconds(2);
  EXPECT_TRUE(object("Canvas/FailDialog").activeSelf());
  EXPECT_FALSE(object("Canvas/CompleteDialog").activeSelf());
}

// A crash or a sink that stopped half-way would leave the mission marked as ended with no outcome.
TEST(BirdZoneScene, ABirdMissingWhatItsZonesReachIsRefusedAtLoadNamingIt) {
  using Json = nlohmann::json;
  // `breakIt` gets the whole scene as well as the bird, because one case adds an object and leaves
  // the bird untouched.
  struct Case {
    const char* expected;
    const char* path;
    std::function<void(Json& scene, Json& bird)> breakIt;
  };
  auto withoutComponent = [](const char* type) {
    return [type](Json&, Json& bird) {
      // Erasing shifts the later entries down, so the loop returns right after the first match
      // instead of going on with a stale index.
      auto& cs = bird["components"];
      for (std::size_t i = 0; i < cs.size(); ++i)
        if (cs[i]["type"] == type) return cs.erase(i);
    };
  };
  const Case cases[] = {
      {"AudioSource", "Player/Bird", withoutComponent("AudioSource")},
      {"Rigidbody", "Player/Bird", withoutComponent("Rigidbody")},
      {"at least 3 children", "Player/Bird", [](Json&, Json& bird) { bird["children"].erase(2); }},
      // A second bird outside the player's hierarchy has no form switcher to land it.
      {"ControlSwitchScript", "StrayBird",
       [](Json& scene, Json& bird) {
         // A copy by value, so renaming it leaves the player's own bird as it was.
         Json stray = bird;
         stray["name"] = "StrayBird";
         scene["objects"].push_back(stray);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    test::resetGameFlags();
    test::EngineFixture f;
    for (const char* a : {"textures", "materials", "animators"}) f.copyProjectAsset(a);
    auto scene = FormsTest::sceneJson();
    // The bird is found by position; the assertion on its name stops the test if the scene's
    // layout changes, before the wrong object gets broken.
    Json& bird = scene["objects"][5]["children"][2];
    ASSERT_EQ(bird["name"], "Bird");
    c.breakIt(scene, bird);
    f.writeScene("Test", scene.dump());
    const std::string error = f.loadError("Test");
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
  }
}

namespace {

// The trigger box is 4 wide around the origin, reaching from -2 to 2 on each axis, so Plane at z
// 30 and Bystander at z -30 start well outside it. Both are kinematic and stay put until a test
// moves them.
const char* kSpawnScene = R"JSON({ "objects": [
  { "name": "Showcase", "components": [ { "type": "TouchOrbitCamera" } ] },
  { "name": "Intro", "children": [
      { "name": "SpawnTrigger", "components": [
          { "type": "BoxCollider", "isTrigger": true, "size": [4, 4, 4] },
          { "type": "SpawnPlayerScript", "cmra": "Showcase", "vehiclesSpawn": ["Intro/Robot1", "Intro/Robot2", "Intro/Robot3"] } ] },
      { "name": "Robot1" }, { "name": "Robot2", "active": false }, { "name": "Robot3" } ] },
  { "name": "Plane", "tag": "Spawn", "position": [0, 0, 30], "components": [
      { "type": "Rigidbody", "isKinematic": true }, { "type": "BoxCollider" } ] },
  { "name": "Bystander", "position": [0, 0, -30], "components": [
      { "type": "Rigidbody", "isKinematic": true }, { "type": "BoxCollider" } ] }
] })JSON";

}  // namespace

TEST(SpawnTrigger, ShowsTheChosenRobotsEntryAndSwitchesItsGroupOffSevenSecondsLater) {
  struct Case {
    int selectedBus;
    // Counts from 0 while the stored number counts from 1: SelectedBus 2 shows index 1, which is
    // Robot2. The smallest int is among the cases because taking 1 from it would overflow.
    int shown;
  };
  // A number the scene has no entry for shows robot 1's, as the mission then plays robot 1.
  for (const Case c : {Case{2, 1}, Case{3, 2}, Case{9, 0}, Case{std::numeric_limits<int>::min(), 0},
                       Case{std::numeric_limits<int>::max(), 0}}) {
    SCOPED_TRACE("SelectedBus " + std::to_string(c.selectedBus));
    test::resetGameFlags();
    test::EngineFixture f;
    LogCapture log;
    f.engine().prefs().setInt("SelectedBus", c.selectedBus);
    Scene& s = f.loadText(kSpawnScene);
    f.step();

    // Only an object tagged "Spawn" counts.
    s.findPath("Bystander")->transform().setPosition({0, 0, 0});
    f.step(3);
    EXPECT_TRUE(s.findPath("Intro/Robot1")->activeSelf());
    EXPECT_FALSE(s.findPath("Intro/Robot2")->activeSelf());
    // The bystander leaves before the plane arrives, so what follows can only come from the plane.
    s.findPath("Bystander")->transform().setPosition({0, 0, -30});

    s.findPath("Plane")->transform().setPosition({0, 0, 0});
    f.step(3);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(s.findPath("Intro/Robot" + std::to_string(i + 1))->activeSelf(), i == c.shown) << i;
    EXPECT_EQ(s.findPath("Showcase")->getComponent<TouchOrbitCamera>()->target.get(),
              &s.findPath("Intro/Robot" + std::to_string(c.shown + 1))->transform());

    // The group still shows 6.7 seconds on; another 0.35 makes 7.05, just past the seven-second
    // mark.
    f.stepSeconds(6.7f);
    EXPECT_TRUE(s.findPath("Intro")->activeSelf());
    f.stepSeconds(0.35f);
    EXPECT_FALSE(s.findPath("Intro")->activeSelf());
    EXPECT_EQ(log.errors(), 0) << log.dump();
  }
}

TEST(SpawnTrigger, ASceneWithoutItsCameraOrRobotOnesEntryIsRefusedNamingTheField) {
  using Json = nlohmann::json;
  // An absent camera, an empty list and a list whose first entry is null must each be refused, the
  // last two under the same field name.
  struct Case {
    const char* field;
    std::function<void(Json& spawn)> breakIt;
  };
  const Case cases[] = {
      {"cmra", [](Json& s) { s.erase("cmra"); }},
      {"vehiclesSpawn", [](Json& s) { s["vehiclesSpawn"] = Json::array(); }},
      {"vehiclesSpawn", [](Json& s) { s["vehiclesSpawn"][0] = nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    test::EngineFixture f;
    auto scene = Json::parse(kSpawnScene);
    Json& spawn = scene["objects"][1]["children"][0]["components"][1];
    ASSERT_EQ(spawn["type"], "SpawnPlayerScript");
    c.breakIt(spawn);
    f.writeScene("Test", scene.dump());
    const std::string error = f.loadError("Test");
    EXPECT_NE(error.find(std::string("field '") + c.field + "'"), std::string::npos) << error;
    EXPECT_NE(error.find("Intro/SpawnTrigger"), std::string::npos) << error;
  }
}
