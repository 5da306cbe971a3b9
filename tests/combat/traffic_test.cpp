/*
 * Drives a car along a straight road in a loaded scene and checks which bodies near it halt it,
 * when it drives on and what a blast leaves in its place. A second group sets off an explosion
 * beside two rigid bodies and compares the speeds they pick up. Game time passes through the
 * fixture's step calls, so the tests act, step, and then read the result. Two tests instead damage
 * the scene text and expect the load to fail with a message that names the faulty object.
 */
#include <gtest/gtest.h>

#include <string>

#include "combat/ExplosionController.h"
#include "combat/StoppringTraffic.h"
#include "forms/RotateWheel.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/physics/Rigidbody.h"
#include "platform/readymade/PathMover.h"
#include "support/EngineFixture.h"

using namespace tri;

namespace {

// A car driving a long straight road along +z with its stop volume around it; bodies tagged
// "Player", "Enemy" and "Traffic" and an untagged one wait far off to the side.
const char* kTrafficScene = R"JSON({ "objects": [
  { "name": "Road", "children": [ { "name": "Start", "position": [0, 0, 0] }, { "name": "End", "position": [0, 0, 1000] } ] },
  { "name": "Car", "tag": "Traffic", "components": [
      { "type": "PathMover", "waypoints": ["Road/Start#Transform", "Road/End#Transform"], "speed": 5, "loopType": "Once" },
      { "type": "BoxCollider", "isTrigger": true, "size": [6, 3, 10] },
      { "type": "StoppringTraffic", "pieces": "template:Debris" } ],
    "children": [
      { "name": "Body" },
      { "name": "Wheel1", "components": [ { "type": "RotateWheel" } ] },
      { "name": "Wheel2", "components": [ { "type": "RotateWheel" } ] },
      { "name": "Wheel3", "components": [ { "type": "RotateWheel" } ] },
      { "name": "Wheel4", "components": [ { "type": "RotateWheel" } ] } ] },
  { "name": "Player", "tag": "Player", "position": [100, 0, 0], "components": [
      { "type": "Rigidbody", "isKinematic": true }, { "type": "BoxCollider" } ] },
  { "name": "Enemy", "tag": "Enemy", "position": [200, 0, 0], "components": [
      { "type": "Rigidbody", "isKinematic": true }, { "type": "BoxCollider" } ] },
  { "name": "OtherCar", "tag": "Traffic", "position": [300, 0, 0], "components": [
      { "type": "Rigidbody", "isKinematic": true }, { "type": "BoxCollider" } ] },
  { "name": "Crate", "position": [400, 0, 0], "components": [
      { "type": "Rigidbody", "isKinematic": true }, { "type": "BoxCollider" } ] } ] })JSON";

// Each test gets its own scene in which the car has already run one frame. The accessors look the
// car up again on each call and dereference the result directly, so they must not be called once
// the car has been destroyed.
class TrafficTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The car's "pieces" field refers to this template, so it is written before the scene is
    // loaded.
    f.writeTemplate("Debris", R"({"name": "Debris", "children": [ {"name": "Shard"} ]})");
    f.loadText(kTrafficScene);
    f.step();
  }
  GameObject& car() { return *f.scene().findObject("Car"); }
  PathMover& mover() { return *car().getComponent<PathMover>(); }
  // Adds up the enabled flags of children 1 to 4; child 0 is Body, which carries no wheel. A mixed
  // result such as 3 records a failure of its own and returns false, so a partial stop is noticed
  // even where the caller expects false.
  bool wheelsOn() {
    int on = 0;
    for (int i = 1; i <= 4; ++i)
      on += car().transform().getChild(i).gameObject().getComponent<RotateWheel>()->enabled();
    EXPECT_TRUE(on == 0 || on == 4) << on << " wheels on";
    return on == 4;
  }
  // Puts a body beside the car (inside its volume) or far away, then lets physics notice.
  void bodyNearCar(const char* name, bool near) {
    GameObject& b = *f.scene().findObject(name);
    // One unit to the side lies well inside the trigger, which reaches 3 units from the car along
    // x. The far spot at x = 500 is clear of the parked bodies at 100 to 400.
    b.transform().setPosition(near ? car().transform().position() + Vector3(1, 0, 0) : Vector3(500, 0, 0));
    f.step(2);
  }
  // Measures movement by running six frames, so each call also uses up 0.1 s of game time at 1/60
  // s a frame. The timed tests below have to count that in.
  bool driving() {
    const float z = car().transform().position().z;
    f.step(6);
    return car().transform().position().z > z;
  }

  test::EngineFixture f;
  LogCapture log;
};

TEST_F(TrafficTest, APlayerNearbyHaltsTheCarAndItsWheelsUntilThreeSecondsAfterItLeft) {
  EXPECT_TRUE(driving());
  bodyNearCar("Player", true);
  EXPECT_TRUE(mover().isPaused());
  EXPECT_FALSE(wheelsOn());
  EXPECT_FALSE(driving());
  bodyNearCar("Player", false);
  EXPECT_TRUE(mover().isPaused()) << "stays halted on the exit";
  // The checks bracket the three seconds. Two frames, 2.8 s and the six frames of driving() make
  // about 2.93 s since the player was moved away, and the next 0.2 s brings that to 3.13 s.
  f.stepSeconds(2.8f);
  EXPECT_FALSE(driving());
  EXPECT_FALSE(wheelsOn());
  f.stepSeconds(0.2f);
  EXPECT_TRUE(driving());
  EXPECT_TRUE(wheelsOn());
  EXPECT_EQ(log.errors(), 0) << log.dump();
}

TEST_F(TrafficTest, EveryExitSchedulesOneRestartWhichRunsEvenWithAnotherBodyInside) {
  bodyNearCar("Player", true);
  bodyNearCar("Player", false);  // restart due in 3 s
  f.stepSeconds(1);
  bodyNearCar("Enemy", true);
  EXPECT_FALSE(driving());
  // About 1.17 s have gone by since the player left, counting the frames inside the helpers, so
  // two more seconds reach 3.17 s and pass the pending restart.
  f.stepSeconds(2);
  EXPECT_TRUE(driving()) << "the pending restart drives on with the enemy still inside";
  EXPECT_TRUE(wheelsOn());
  // The enemy is left behind as the car drives; it counts as leaving, which halts the car again.
  bodyNearCar("Enemy", false);
  EXPECT_TRUE(mover().isPaused());
  // The enemy's exit starts three seconds of its own, counted from when it left and not from the
  // player's exit.
  f.stepSeconds(3.1f);
  EXPECT_TRUE(driving());
}

// Both bodies have the same components as the player and the enemy, so apart from where they are
// parked the tag is what sets them apart.
TEST_F(TrafficTest, TrafficAndUntaggedBodiesNeverHaltIt) {
  for (const char* name : {"OtherCar", "Crate"}) {
    SCOPED_TRACE(name);
    bodyNearCar(name, true);
    EXPECT_TRUE(driving());
    bodyNearCar(name, false);
    // The wait outlasts the restart delay, so the checks after it see the settled state and not a
    // halt that is about to end.
    f.stepSeconds(3.5f);
    EXPECT_TRUE(driving());
    EXPECT_TRUE(wheelsOn());
  }
}

TEST_F(TrafficTest, ABlastByNameReplacesTheCarWithDebrisThatIsGoneThreeSecondsLater) {
  // A second of driving takes the car about 5 units from the origin, so debris that appeared at
  // the origin would fail the position check.
  f.stepSeconds(1);
  // The handle turns false when its object is gone, which a plain reference cannot show. The
  // position is copied for the same reason: the car no longer exists when it is compared.
  Handle<GameObject> carHandle = car();
  const Vector3 at = car().transform().position();
  std::string error;
  StoppringTraffic& stop = *car().getComponent<StoppringTraffic>();
  ASSERT_TRUE(invokeOperation(stop, "Blast", CallArg::none(), &error)) << error;
  f.step();
  EXPECT_FALSE(carHandle);
  Ptr<GameObject> debris = f.scene().findObject("Debris");
  ASSERT_TRUE(debris);
  EXPECT_NEAR(glm::length(debris->transform().position() - at), 0, 1e-4);
  Handle<GameObject> debrisHandle = debris.get();
  // With the single step above this is about 2.92 s after the blast, and the next wait ends at
  // about 3.12 s.
  f.stepSeconds(2.9f);
  EXPECT_TRUE(debrisHandle);
  f.stepSeconds(0.2f);
  EXPECT_FALSE(debrisHandle);
}

TEST_F(TrafficTest, ACarThatCannotStopItsWheelsIsRefusedNamingTheChild) {
  std::string scene = kTrafficScene;
  // The text must match the scene above to the last space. If it does not, find returns npos and
  // replace throws std::out_of_range.
  const std::string wheel = R"({ "name": "Wheel3", "components": [ { "type": "RotateWheel" } ] })";
  scene.replace(scene.find(wheel), wheel.size(), R"({ "name": "Wheel3" })");
  f.writeScene("Test", scene);
  // Children are counted from zero with Body as child 0, so Wheel3 is child 3.
  EXPECT_NE(f.loadError("Test").find("child 3 ('Wheel3')"), std::string::npos) << f.loadError("Test");
}

// Two parts of 1 kg and 8 kg side by side, 5 m from the controller; a cover to hide and an effect to free.
const char* kExplosionScene = R"JSON({ "objects": [
  { "name": "Crate", "components": [ { "type": "ExplosionController",
      "partsToDeactive": ["Crate/Cover"], "partsToExplode": ["Crate/Light", "Crate/Heavy"], "particle": "Crate/Fx" } ],
    "children": [
      { "name": "Cover" },
      { "name": "Fx", "active": false, "position": [0, 1, 0] },
      { "name": "Light", "position": [5, 0, 0], "components": [
          { "type": "Rigidbody", "mass": 1, "useGravity": false }, { "type": "SphereCollider", "radius": 0.1 } ] },
      { "name": "Heavy", "position": [5, 0, 0.5], "components": [
          { "type": "Rigidbody", "mass": 8, "useGravity": false }, { "type": "SphereCollider", "radius": 0.1 } ] } ] } ] })JSON";

TEST(Explosion, PartsOfAnyMassFlyOffWithTheSameChangeOfSpeedAndTheRestIsHiddenOrFreed) {
  test::EngineFixture f;
  f.loadText(kExplosionScene);
  f.step();
  GameObject& crate = *f.scene().findObject("Crate");
  std::string error;
  ASSERT_TRUE(invokeOperation(*crate.getComponent<ExplosionController>(), "Explode", CallArg::none(), &error));
  // The path has no "Crate/" in front, so the effect is found here because the explosion has moved
  // it to the root of the scene.
  GameObject& fx = *f.scene().findPath("Fx");
  EXPECT_TRUE(fx.activeSelf());
  EXPECT_EQ(fx.transform().parent(), nullptr);
  // The effect stood at y = 1 under a crate at the origin, and leaving its parent must not move it
  // in the world.
  EXPECT_NEAR(fx.transform().position().y, 1, 1e-5);
  EXPECT_FALSE(f.scene().findPath("Crate/Cover")->activeSelf());
  f.step(2);
  Rigidbody& light = *f.scene().findPath("Light")->getComponent<Rigidbody>();
  Rigidbody& heavy = *f.scene().findPath("Heavy")->getComponent<Rigidbody>();
  const float vl = glm::length(light.velocity()), vh = glm::length(heavy.velocity());
  // 15 × (1 − d / 20) m/s for d ≈ 5: both near 11.2 m/s, tilted upward by the modifier.
  EXPECT_NEAR(vl, 15 * (1 - 5.0f / 20), 0.3f);
  // A push divided by mass would leave the 8 kg part at about 1.4 m/s. The small tolerance covers
  // its slightly larger distance, 5.02 against 5.
  EXPECT_NEAR(vh, vl, 0.15f);
  EXPECT_GT(light.velocity().x, 0);
  EXPECT_GT(light.velocity().y, 0);
}

TEST(Explosion, APartWithoutABodyIsRefusedNamingIt) {
  test::EngineFixture f;
  std::string scene = kExplosionScene;
  // The mass of 8 picks out the heavy part, and the trailing comma and space go too so that the
  // rest is still valid JSON.
  const std::string body = R"({ "type": "Rigidbody", "mass": 8, "useGravity": false }, )";
  scene.replace(scene.find(body), body.size(), "");
  f.writeScene("Test", scene);
  EXPECT_NE(f.loadError("Test").find("'Crate/Heavy'"), std::string::npos) << f.loadError("Test");
}

}  // namespace
