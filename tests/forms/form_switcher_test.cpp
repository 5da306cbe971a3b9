/*
 * Plays whole changes between robot, tank and bird and checks what is shown, which camera runs and
 * where the forms stand. A change has two halves: the click hides the current form with its panel
 * and puts an animated model in its place, and the end of the model's clip brings in the new form,
 * its panel and its camera. Some tests stop between the halves by stepping for less than the
 * clip's length, others use the fixture's helpers to run through both. The last one damages the
 * scene and expects the load to be refused.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "forms/FormsFixture.h"
#include "platform/core/Math.h"

using namespace tri;
using tri::test::FormsTest;

namespace {

// The expected result for one form at rest. The two flags are checked separately because fly is a
// static that outlives the scene, while flightControl is the enabled state of the bird's own
// component.
struct StableState {
  const char* name;
  int form;  // active form object and panel
  bool fly;
  bool flightControl;
};

// Compares axis by axis, so a failure shows which coordinate is off.
void expectNear(const Vector3& a, const Vector3& b, float tol = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

// Loads no scene in SetUp, so each test calls loadScene itself and can prepare flags or JSON
// before that.
class FormSwitcher : public FormsTest {
 protected:
  // Every row of the stable-state table, checked against the live scene.
  void expectState(const StableState& s) {
    SCOPED_TRACE(s.name);
    const char* panels[] = {"Canvas/Controls/RobotPanel", "Canvas/Controls/TankPanel", "Canvas/Controls/BirdPanel"};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(form(i).activeSelf(), i == s.form) << "form " << i;
      EXPECT_EQ(object(panels[i]).activeSelf(), i == s.form) << "panel " << i;
    }
    for (const char* m : {"RobotToTank", "RobotToBird", "TankToRobot", "BirdToRobot"})
      EXPECT_FALSE(model(m).activeSelf()) << m;
    const bool robot = s.form == 0;
    EXPECT_EQ(orbit().enabled(), robot);
    EXPECT_EQ(follow().enabled(), !robot);
    // In robot form the follow camera is off and may still point at the last vehicle, so its
    // target is checked for the tank and the bird alone.
    if (!robot) {
      EXPECT_EQ(follow().target.get(), &form(s.form).transform());
    }
    EXPECT_TRUE(touchPad().enabled()) << "every form aims with drags";
    EXPECT_EQ(GameplayScriptNew::fly, s.fly);
    EXPECT_EQ(flight().enabled(), s.flightControl);
    EXPECT_EQ(switcher().PlayerActive.get(), &form(s.form));
    EXPECT_FALSE(cameraAnimator().getBool("On"));
  }
};

TEST_F(FormSwitcher, SetUpLeavesOnlyTheRobotAndItsPanelActiveWhateverTheSceneHad) {
  auto scene = sceneJson();
  // The scene shows the tank and the bird panel and has flight left on from somewhere.
  GameplayScriptNew::fly = true;
  // The flag was set after the fixture's own reset, so it is the load and the first step that have
  // to clear it.
  loadScene(scene);
  f.step();
  expectState({"robot", 0, false, false});
  // The set-up does not point the minimap: it keeps the scene's player until the first completion.
  EXPECT_EQ(minimap().player.get(), &form(0).transform());
  EXPECT_EQ(log.errors(), 0) << log.dump();
}

TEST_F(FormSwitcher, EachCompletionLeavesItsStableStateInPlace) {
  loadScene();
  f.step();
  struct Step {
    std::function<void(FormSwitcher&)> change;
    StableState after;
  };
  // The order matters: each change clicks a button on the panel that the previous change brought
  // up. Together the four steps play each model once.
  const Step steps[] = {
      {[](FormSwitcher& t) { t.toTank(); }, {"tank", 1, false, false}},
      {[](FormSwitcher& t) { t.tankToRobot(); }, {"robot after tank", 0, false, false}},
      {[](FormSwitcher& t) { t.toBird(); }, {"bird", 2, true, true}},
      {[](FormSwitcher& t) { t.birdToRobot(); }, {"robot after bird", 0, false, false}},
  };
  for (const Step& s : steps) {
    s.change(*this);
    expectState(s.after);
    EXPECT_EQ(minimap().player.get(), &form(s.after.form).transform()) << s.after.name;
  }
  EXPECT_EQ(log.errors(), 0) << log.dump();
}

TEST_F(FormSwitcher, AChangeTakesTheClipsLengthOfGameTimeAndFreezesWhilePaused) {
  loadScene();
  f.step();
  click("Canvas/Controls/RobotPanel/TankButton");
  f.step();
  // While the model plays no panel is shown, the camera animates and the robot's camera keeps running.
  EXPECT_TRUE(model("RobotToTank").activeSelf());
  EXPECT_FALSE(form(0).activeSelf());
  EXPECT_FALSE(object("Canvas/Controls/RobotPanel").activeSelf());
  EXPECT_TRUE(cameraAnimator().getBool("On"));
  EXPECT_TRUE(orbit().enabled());
  EXPECT_FALSE(follow().enabled());

  f.stepSeconds(1.0f);
  Time::setTimeScale(0);
  f.stepSeconds(5.0f);
  EXPECT_TRUE(model("RobotToTank").activeSelf()) << "a paused game holds the transformation";
  EXPECT_FALSE(form(1).activeSelf());

  Time::setTimeScale(1);
  // With the first frame and the 1.0 s before the pause this makes about 1.42 s of game time; the
  // 5 s at time scale 0 add nothing. The last 0.15 s then pass the end of the clip.
  f.stepSeconds(0.4f);
  EXPECT_TRUE(model("RobotToTank").activeSelf()) << "1.4 s into a 1.5 s clip";
  f.stepSeconds(0.15f);
  EXPECT_FALSE(model("RobotToTank").activeSelf());
  EXPECT_TRUE(form(1).activeSelf());
}

TEST_F(FormSwitcher, WhileAVehicleTurnsBackTheFollowCameraKeepsItsTargetOnTheHiddenVehicle) {
  loadScene();
  f.step();
  toTank();
  // Clicks directly instead of calling tankToRobot, which would run past the state this test looks
  // at.
  click("Canvas/Controls/TankPanel/RobotButton");
  f.step();
  EXPECT_FALSE(form(1).activeSelf());
  EXPECT_TRUE(follow().enabled());
  EXPECT_EQ(follow().target.get(), &form(1).transform());
  EXPECT_FALSE(orbit().enabled());
}

TEST_F(FormSwitcher, TheNewFormStandsWhereTheLeftFormWasHiddenNotWhereTheModelWent) {
  loadScene();
  f.step();
  Transform& robot = form(0).transform();
  robot.setPosition({3, 0, 4});
  robot.setRotation(math::euler(0, 30, 0));
  click("Canvas/Controls/RobotPanel/TankButton");
  Transform& m = model("RobotToTank").transform();
  // No frame has run since the click, so the click itself must have placed the model.
  expectNear(m.position(), {3, 0, 4});
  EXPECT_LT(math::angle(m.rotation(), math::euler(0, 30, 0)), 0.01f);

  // The model wanders off during its animation.
  f.stepSeconds(0.5f);
  m.setPosition({50, 5, -20});
  m.setRotation(math::euler(0, 170, 0));
  // Half a second has been played already, so 1.05 s more pass the end of the 1.5 s clip.
  playModel(1.0f);

  Transform& tank = form(1).transform();
  ASSERT_TRUE(form(1).activeSelf());
  expectNear(tank.position(), {3, 0, 4});
  EXPECT_LT(math::angle(tank.rotation(), math::euler(0, 30, 0)), 0.01f);
}

TEST_F(FormSwitcher, FollowCameraKeepsItsSceneHeightUntilTheFirstFlightAndTheFlightValuesAfter) {
  loadScene();
  f.step();
  toTank();
  EXPECT_FLOAT_EQ(follow().height, 5);
  EXPECT_FLOAT_EQ(follow().distance, 10);
  // The flight that follows overwrites the scene's 5 and 10 with 3.5 and 8, and the return to the
  // robot does not restore them, so the second visit to the tank still shows the flight values.
  tankToRobot();
  toBird();
  birdToRobot();
  toTank();
  EXPECT_FLOAT_EQ(follow().height, 3.5f);
  EXPECT_FLOAT_EQ(follow().distance, 8.0f);
  EXPECT_EQ(follow().target.get(), &form(1).transform());
}

TEST_F(FormSwitcher, TheBirdArrivesClimbingWithTheRobotsYawAsItsReference) {
  loadScene();
  f.step();
  form(0).transform().setRotation(math::euler(0, 40, 0));
  toBird();
  EXPECT_FLOAT_EQ(gameplay().downSpinner, -0.5f);
  EXPECT_NEAR(MoveCarScript::yInitialVal, 40, 1e-3f);
  // The command of -0.5 times 140 degrees.
  EXPECT_FLOAT_EQ(flight().targetXValue, -70) << "negative pitch: the bird climbs";
  // The scene's camera starts at 45, so 60 shows that the arrival has set it.
  EXPECT_FLOAT_EQ(object("CameraRig/Main Camera").getComponent<Camera>()->fieldOfView, 60);
  f.stepSeconds(1);
  EXPECT_FLOAT_EQ(gameplay().downSpinner, -0.5f) << "until the stick is first moved";
  EXPECT_LT(flight().curXValue, 0);
  EXPECT_GT(form(2).transform().position().y, 0) << "the nose is up, so flying forward climbs";
}

TEST_F(FormSwitcher, AStartOperationInTheWrongFormStillRunsItsSteps) {
  loadScene();
  f.step();
  form(0).transform().setPosition({1, 0, 2});
  toBird();
  form(2).transform().setPosition({0, 30, 60});
  // Called directly, because in bird form the robot's panel with the Tank button is hidden.
  switcher().Tank();
  EXPECT_TRUE(model("RobotToTank").activeSelf());
  // The model takes the robot's place, not the bird's at (0, 30, 60): this change starts from the
  // robot whichever form is showing.
  expectNear(model("RobotToTank").transform().position(), {1, 0, 2});
  EXPECT_TRUE(form(2).activeSelf()) << "only the robot object is hidden";
}

TEST_F(FormSwitcher, RotationPutsEveryFormBackToTheIdentityAndIsCallableByName) {
  loadScene();
  f.step();
  for (int i = 0; i < 3; ++i) form(i).transform().setLocalRotation(math::euler(10, 20 * (i + 1), 5));
  ASSERT_TRUE(switcher().callOperation("Rotation"));
  for (int i = 0; i < 3; ++i) {
    Quaternion q = form(i).transform().localRotation();
    // Checked besides the angle because a quaternion that is not of unit length, such as all
    // zeros, is no rotation and its angle would mean nothing.
    EXPECT_TRUE(math::isUnitQuaternion(q)) << i;
    EXPECT_LT(math::angle(q, math::kIdentity), 1e-3f) << i;
  }
}

TEST_F(FormSwitcher, ASceneMissingWhatTheChangesReachByPositionIsRefusedNamingTheField) {
  using Json = nlohmann::json;
  struct Case {
    const char* field;
    std::function<void(Json& scene, Json& switcherJson)> breakIt;
  };
  // Each entry breaks one thing and names the field the error has to mention. The edits go by
  // position: objects[5] is Player with the bird as child 2, and component 1 of objects[6] is the
  // FollowCamera.
  const Case cases[] = {
      {"AllTransformation", [](Json&, Json& c) { c["AllTransformation"].erase(3); }},
      {"AllControls", [](Json&, Json& c) { c["AllControls"][1] = nullptr; }},
      {"CameraController", [](Json& s, Json&) { s["objects"][6]["components"].erase(1); }},
      {"gameplayscript",
       [](Json& s, Json&) { s["objects"][5]["children"][2]["components"][0].erase("gameplayscript"); }},
      {"myGameply", [](Json& s, Json&) { s["objects"][5]["children"][2]["components"][1].erase("myGameply"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // A new copy for each case, so the damage does not add up and each error has a single cause.
    auto scene = sceneJson();
    auto& switcherJson = scene["objects"][5]["components"][0];
    // Stops the test if the scene has been reordered, since the edits would then hit the wrong
    // object.
    ASSERT_EQ(switcherJson["type"], "ControlSwitchScript");
    c.breakIt(scene, switcherJson);
    f.writeScene("Test", scene.dump());
    std::string error = f.loadError("Test");
    EXPECT_NE(error.find(std::string("field '") + c.field + "'"), std::string::npos) << error;
    // In the CameraController case the missing part belongs to the rig, yet the error has to lead
    // to the object whose field refers to it.
    EXPECT_NE(error.find("Player"), std::string::npos) << error;
  }
}
