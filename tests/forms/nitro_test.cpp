/*
 * Moves one car in and out of trigger volumes and checks what VehicleNitronew does to velocity,
 * camera view, log lines and particle effects. The static flag NitroClicked links it all: entering
 * a tagged volume sets it, each component reads it to push its own car and widen the shared
 * camera, and a clear scheduled on leaving ends the boost about five seconds later. Because the
 * flag is static it outlives a scene, so NitroTest resets it around each test. The last test
 * stands apart from that fixture and checks which scenes are refused at load.
 */
#include <gtest/gtest.h>

#include <string>

#include "forms/VehicleNitronew.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/present/Camera.h"
#include "platform/present/ParticleLog.h"
#include "platform/present/ParticleSystem.h"
#include "support/EngineFixture.h"
#include "support/GameFlags.h"

using namespace tri;

namespace {

// Two weightless cars on nitro components sharing one camera, each with a jet behind it; two nitro
// volumes far apart on x (the first with a glow of its own) and an untagged volume. Only car A is ever
// moved into a volume. Car B is turned a quarter round, so a push along a car's own forward axis
// instead of world +z shows on it.
const char* kNitroScene = R"JSON({ "objects": [
  { "name": "Cam", "components": [ { "type": "Camera", "fieldOfView": 60 } ] },
  { "name": "CarA", "position": [0, 0, -100], "components": [
      { "type": "Rigidbody", "useGravity": false, "angularDrag": 0 },
      { "type": "BoxCollider", "size": [2, 1, 3] },
      { "type": "VehicleNitronew", "startLook": 60, "EndLook": 62, "mainCamera": "Cam", "nitroEffect": "CarA/Jet#ParticleSystem" } ],
    "children": [ { "name": "Jet", "components": [ { "type": "ParticleSystem", "effect": "nitro", "playOnAwake": false } ] } ] },
  { "name": "CarB", "position": [0, 0, -300], "rotation": [0, 90, 0], "components": [
      { "type": "Rigidbody", "useGravity": false },
      { "type": "BoxCollider", "size": [2, 1, 3] },
      { "type": "VehicleNitronew", "startLook": 60, "EndLook": 62, "mainCamera": "Cam", "nitroEffect": "CarB/Jet#ParticleSystem" } ],
    "children": [ { "name": "Jet", "components": [ { "type": "ParticleSystem", "effect": "nitro", "playOnAwake": false } ] } ] },
  { "name": "Nitro1", "tag": "nitro", "position": [100, 0, 0], "components": [
      { "type": "BoxCollider", "isTrigger": true, "size": [20, 20, 2000] },
      { "type": "ParticleSystem", "effect": "nitroGlow", "loop": false, "playOnAwake": false } ] },
  { "name": "Nitro2", "tag": "nitro", "position": [200, 0, 0], "components": [
      { "type": "BoxCollider", "isTrigger": true, "size": [20, 20, 2000] } ] },
  { "name": "Plain", "position": [300, 0, 0], "components": [
      { "type": "BoxCollider", "isTrigger": true, "size": [20, 20, 2000] } ] } ] })JSON";

// The members are built before SetUp runs, so the log capture already covers the scene load, and
// log counts in a test run from its very beginning rather than from the last move.
class NitroTest : public ::testing::Test {
 protected:
  // The flags are reset before the load so that no component starts with a value left by an
  // earlier test. The step afterwards lets the scene settle before a test moves anything.
  void SetUp() override {
    test::resetGameFlags();
    f.loadText(kNitroScene);
    f.step();
  }
  void TearDown() override { test::resetGameFlags(); }

  // The name has to be an object of the loaded scene, because these helpers dereference what the
  // lookup returns.
  GameObject& car(const char* name) { return *f.scene().findObject(name); }
  Rigidbody& body(const char* name) { return *car(name).getComponent<Rigidbody>(); }
  VehicleNitronew& nitro(const char* name) { return *car(name).getComponent<VehicleNitronew>(); }
  bool burning(const char* name) { return f.scene().findPath(std::string(name) + "/Jet")->getComponent<ParticleSystem>()->isPlaying(); }
  float fov() { return f.scene().findObject("Cam")->getComponent<Camera>()->fieldOfView; }
  // Puts car A at x (keeping its z) and lets a few physics steps see the overlap.
  void carAAt(float x) {
    // Keeping z is enough to hit a volume: each is 2000 long on z and so covers -1000 to 1000,
    // while on x it reaches only 10 to either side of its centre. x = 100, 200 and 300 are
    // therefore inside one volume each, and x = 0 is outside them all.
    Vector3 p = car("CarA").transform().position();
    car("CarA").transform().setPosition(Vector3(x, 0, p.z));
    // These steps also use up a little game time, which counts towards any pending clear and any
    // running boost.
    f.step(3);
  }

  test::EngineFixture f;
  LogCapture log;
};

TEST_F(NitroTest, EnteringANitroVolumeBoostsEveryNitroVehicleAndWidensTheView) {
  EXPECT_FALSE(VehicleNitronew::NitroClicked);
  carAAt(100);
  EXPECT_TRUE(VehicleNitronew::NitroClicked);
  EXPECT_EQ(log.count("NitroClickedTrue"), 1);
  // The boost has already run for a moment inside carAAt, which is why the speeds expected below
  // are a little over 10 after one second at 10 m/s².
  f.stepSeconds(1);
  // 10 m/s² along world +z for both cars: the flag is process-wide.
  EXPECT_NEAR(body("CarA").velocity().z, 10.6f, 0.3f);
  EXPECT_NEAR(body("CarB").velocity().z, 10.6f, 0.3f) << "world +z, whichever way the car faces";
  EXPECT_NEAR(body("CarB").velocity().x, 0, 1e-4);
  // Both components widen the one camera, each by 10 × 0.02 per step, until the limit; it stops less
  // than one increment above it.
  EXPECT_GE(fov(), 62);
  // From 60 to 62 takes ten increments of 0.2, or five physics steps with two components adding.
  // The second is ample time, so this bound catches a view that keeps on widening.
  EXPECT_LT(fov(), 62 + 0.2f);
}

// The delay is bracketed: 4.8 s after the exit steps the flag must still stand, and 0.3 s later,
// at a little over 5.1 s, it must be gone and the view back at exactly 60.
TEST_F(NitroTest, LeavingClearsTheBoostFiveSecondsLaterAndResetsTheView) {
  carAAt(100);
  carAAt(0);
  EXPECT_EQ(log.count("NitroClickedTrue"), 2) << "the exit logs the flag as it still is";
  f.stepSeconds(4.8f);
  EXPECT_TRUE(VehicleNitronew::NitroClicked);
  EXPECT_GT(fov(), 60);
  f.stepSeconds(0.3f);
  EXPECT_FALSE(VehicleNitronew::NitroClicked);
  EXPECT_FLOAT_EQ(fov(), 60);
  // The car is weightless and touches nothing, so once the push ends its speed has to stay exactly
  // the same.
  const float v = body("CarA").velocity().z;
  f.stepSeconds(1);
  EXPECT_FLOAT_EQ(body("CarA").velocity().z, v) << "no boost once cleared";
}

// The boost shows: the pad crossed glows, and a jet burns behind every boosted car (the flag is
// shared) until the step that sees the flag cleared; each entry restarts the jet with a burst.
TEST_F(NitroTest, TheBoostLightsThePadCrossedAndBurnsAJetBehindEveryBoostedCarUntilItEnds) {
  carAAt(100);
  EXPECT_EQ(ParticleLog::count("Nitro1"), 1);
  EXPECT_TRUE(burning("CarA"));
  EXPECT_TRUE(burning("CarB")) << "boosted without touching a volume";
  carAAt(0);
  carAAt(100);
  carAAt(0);
  EXPECT_EQ(ParticleLog::count("Nitro1"), 2);
  EXPECT_EQ(ParticleLog::count("CarA/Jet"), 2) << "a burst on each entry";
  EXPECT_EQ(ParticleLog::count("CarB/Jet"), 1) << "lit once, burning on";
  carAAt(200);
  EXPECT_EQ(ParticleLog::count("Nitro2"), 0) << "a volume without a glow of its own shows none";
  // Car A stays inside Nitro2, so no further exit follows. Both clears, one for each time it left
  // Nitro1, fall due within these 5.1 s.
  f.stepSeconds(5.1f);
  ASSERT_FALSE(VehicleNitronew::NitroClicked);
  EXPECT_FALSE(burning("CarA"));
  EXPECT_FALSE(burning("CarB"));
}

// The clear is due five seconds after the first exit. Waiting 2 s, entering the second volume and
// waiting 3.2 s more makes at least 5.2 s, so the flag drops although only a little over 3 s have
// passed since that entry. The three log lines are enter, leave, enter.
TEST_F(NitroTest, AClearScheduledOnLeavingIsNeverCancelledByEnteringAnotherVolume) {
  carAAt(100);
  carAAt(0);
  f.stepSeconds(2);
  carAAt(200);
  EXPECT_EQ(log.count("NitroClickedTrue"), 3);
  f.stepSeconds(3.2f);
  EXPECT_FALSE(VehicleNitronew::NitroClicked) << "still inside the second volume";
}

// Both cars need the capped speed, since a slower one would still widen the shared camera. The
// view starts at 61, between the resting 60 and the limit 62, so that both a widening and a reset
// would show. The flag is set directly, so no exit schedules a clear.
TEST_F(NitroTest, AtTheSpeedCapTheBoostAddsNothingAndLeavesTheViewAlone) {
  body("CarA").setVelocity(Vector3(0, 0, 50));
  body("CarB").setVelocity(Vector3(0, 0, 50));
  VehicleNitronew::NitroClicked = true;
  f.scene().findObject("Cam")->getComponent<Camera>()->fieldOfView = 61;
  f.stepSeconds(1);
  EXPECT_NEAR(body("CarA").velocity().z, 50, 1e-3);
  EXPECT_FLOAT_EQ(fov(), 61);
}

// The view starts at 70, away from both 60 and 62, so even the reset that follows a boost in the
// other mode would be noticed here.
TEST_F(NitroTest, ImpulseModeNeverPushesNorZoomsButItsContactsStillSetLogAndClearTheFlag) {
  nitro("CarA").mode = VehicleNitronew::Mode::Impulse;
  nitro("CarB").mode = VehicleNitronew::Mode::Impulse;
  f.scene().findObject("Cam")->getComponent<Camera>()->fieldOfView = 70;
  carAAt(100);
  EXPECT_TRUE(VehicleNitronew::NitroClicked);
  carAAt(0);
  EXPECT_EQ(log.count("NitroClickedTrue"), 2);
  f.stepSeconds(5.2f);
  EXPECT_FALSE(VehicleNitronew::NitroClicked);
  EXPECT_FLOAT_EQ(body("CarA").velocity().z, 0);
  EXPECT_FLOAT_EQ(fov(), 70);
  EXPECT_EQ(ParticleLog::count("CarA/Jet") + ParticleLog::count("CarB/Jet"), 0) << "no boost, no jet";
}

TEST_F(NitroTest, UntaggedVolumesDoNothingAndAFrozenGameHoldsTheClear) {
  carAAt(300);
  carAAt(0);
  EXPECT_FALSE(VehicleNitronew::NitroClicked);
  // Matching on part of the text catches a log line about the flag whatever value it reports.
  EXPECT_EQ(log.countContaining("NitroClicked"), 0);

  carAAt(100);
  carAAt(0);
  // The delay counts game time: ten seconds of frames at scale 0 bring the clear no nearer, and it
  // comes only after about five more seconds at scale 1.
  Time::setTimeScale(0);
  f.stepSeconds(10);
  EXPECT_TRUE(VehicleNitronew::NitroClicked);
  Time::setTimeScale(1);
  f.stepSeconds(5.1f);
  EXPECT_FALSE(VehicleNitronew::NitroClicked);
}

// Loading a scene does not touch a static by itself, so the cleared flag has to come from the new
// components starting up.
TEST_F(NitroTest, StartingANitroComponentClearsTheFlag) {
  VehicleNitronew::NitroClicked = true;
  f.loadText(kNitroScene);
  f.step();
  EXPECT_FALSE(VehicleNitronew::NitroClicked);
}

// Each scene has a single thing wrong, so the message can only be about that: first no camera
// reference, then no Rigidbody, then a jet whose particle system does not loop.
TEST(NitroScene, AVehicleWithoutBodyOrCameraOrWithAJetThatEndsIsRefusedNamingWhatIsWrong) {
  test::EngineFixture f;
  f.writeScene("Test", R"({ "objects": [ { "name": "Car", "components": [
      { "type": "Rigidbody" }, { "type": "VehicleNitronew" } ] } ] })");
  EXPECT_NE(f.loadError("Test").find("'mainCamera'"), std::string::npos) << f.loadError("Test");
  f.writeScene("Test", R"({ "objects": [ { "name": "Cam", "components": [ { "type": "Camera" } ] },
      { "name": "Car", "components": [ { "type": "VehicleNitronew", "mainCamera": "Cam" } ] } ] })");
  EXPECT_NE(f.loadError("Test").find("Rigidbody"), std::string::npos) << f.loadError("Test");
  f.writeScene("Test", R"({ "objects": [ { "name": "Cam", "components": [ { "type": "Camera" } ] },
      { "name": "Car", "components": [ { "type": "Rigidbody" },
        { "type": "VehicleNitronew", "mainCamera": "Cam", "nitroEffect": "Car/Jet#ParticleSystem" } ],
        "children": [ { "name": "Jet", "components": [ { "type": "ParticleSystem", "loop": false } ] } ] } ] })");
  EXPECT_NE(f.loadError("Test").find("'nitroEffect': the jet must loop"), std::string::npos) << f.loadError("Test");
}

}  // namespace
