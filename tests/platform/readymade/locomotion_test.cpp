/*
 * Plays small scenes through EngineFixture and checks that a held joystick moves a walking robot
 * and a tank pushed by forces. Each fixture's SetUp loads a JSON scene and keeps raw pointers into
 * it, which stay usable as long as that scene is loaded. A test sets the stick, steps simulated
 * time and then reads position, heading, speed or animator flags. The expected numbers follow from
 * the speeds and limits written in the scene text, so changing one means changing the other.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/Rigidbody.h"
#include "platform/present/Animator.h"
#include "platform/readymade/Joystick.h"
#include "platform/readymade/RobotWalker.h"
#include "platform/readymade/VehicleController.h"
#include "support/EngineFixture.h"

using namespace tri;

namespace {

// Declares just the two flags the tests read. There is one looping state and no transition, so the
// tests watch the parameters and not a change of state.
constexpr const char* kRobotAnimator = R"({
  "parameters": [ {"name": "Walk", "type": "bool"}, {"name": "Run", "type": "bool"} ],
  "states": [ {"name": "Idle", "length": 1, "loop": true} ] })";

// Yaw in degrees, from -180 to 180. With x as the first argument of atan2, +z reads 0 and +x reads
// 90: forward (1, 0, 0) gives atan2(1, 0), a quarter turn.
float headingOf(const Transform& t) { return std::atan2(t.forward().x, t.forward().z) * math::kRadToDeg; }

// The main camera looks along +x, so "up" on the stick means +x in the world.
class RobotWalkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Written before the scene is loaded, because the Animator in the scene text names this file.
    f.writeAsset("animators/robot.json", kRobotAnimator);
    // The huge turnSpeed makes turning practically instant, so distances can be worked out as
    // speed times time. The runThreshold of 0.7 lies between the two pushes used below, 0.5 and 1.
    f.loadText(R"({"objects": [
      {"name": "Main Camera", "tag": "MainCamera", "position": [-6, 3, 0], "rotation": [20, 90, 0],
       "components": [ {"type": "Camera"} ]},
      {"name": "Joystick", "components": [ {"type": "Joystick"} ]},
      {"name": "Robot", "components": [
        {"type": "RobotWalker", "walkSpeed": 2, "runSpeed": 5, "runThreshold": 0.7, "turnSpeed": 10000},
        {"type": "Animator", "controller": "asset:animators/robot.json"} ]} ]})");
    robot = f.scene().findObject("Robot").get();
    stick = f.scene().findFirst<Joystick>().get();
    walker = robot->getComponent<RobotWalker>().get();
    animator = robot->getComponent<Animator>().get();
  }
  test::EngineFixture f;
  GameObject* robot = nullptr;
  Joystick* stick = nullptr;
  RobotWalker* walker = nullptr;
  Animator* animator = nullptr;
};

}  // namespace

TEST_F(RobotWalkerTest, PushingUpWalksAwayFromTheCameraOnTheGround) {
  // Half a push is below the threshold, so the robot walks: 2 m/s for one second gives x = 2. The
  // half deflection does not halve the speed.
  stick->holdAt(0, 0.5f);
  f.stepSeconds(1);
  Vector3 p = robot->transform().position();
  EXPECT_NEAR(p.x, 2, 0.1);
  // The camera is pitched 20 degrees down, so a height of 0 shows that its tilt stays out of the
  // walking direction.
  EXPECT_NEAR(p.y, 0, 1e-5);
  EXPECT_NEAR(p.z, 0, 1e-4);
  EXPECT_NEAR(headingOf(robot->transform()), 90, 0.1);
  EXPECT_TRUE(animator->getBool("Walk"));
  EXPECT_FALSE(animator->getBool("Run"));
}

TEST_F(RobotWalkerTest, FullRightRunsToTheCamerasRightAndReleaseStops) {
  // A full push passes the threshold, so one second at 5 m/s covers 5 m.
  stick->holdAt(1, 0);
  f.stepSeconds(1);
  Vector3 p = robot->transform().position();
  EXPECT_NEAR(p.z, -5, 0.2);  // the camera's right is -z when it looks along +x
  EXPECT_TRUE(walker->isRunning());
  EXPECT_TRUE(animator->getBool("Run"));
  EXPECT_FALSE(animator->getBool("Walk"));

  stick->releaseStick();
  // One step lets the walker notice the release. The resting position is taken after it, so the
  // next second measures drift alone.
  f.step();
  Vector3 stopped = robot->transform().position();
  f.stepSeconds(1);
  EXPECT_LT(glm::length(robot->transform().position() - stopped), 1e-5f);
  EXPECT_FALSE(animator->getBool("Run"));
  EXPECT_FALSE(animator->getBool("Walk"));
}

TEST_F(RobotWalkerTest, TurningIsLimitedByItsTurnSpeed) {
  // At 90 degrees a second, half a second turns it from 0 to -45. The further second is more than
  // the rest needs, so it must also stop at -90 without swinging past.
  walker->turnSpeed = 90;
  stick->holdAt(0, -1);  // toward the camera: heading -90, a quarter turn away
  f.stepSeconds(0.5f);
  EXPECT_NEAR(headingOf(robot->transform()), -45, 2);
  f.stepSeconds(1);
  EXPECT_NEAR(headingOf(robot->transform()), -90, 0.5);
}

namespace {

// A tank floating without gravity, so only the controller's forces move it.
class VehicleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.loadText(R"({"objects": [
      {"name": "Joystick", "components": [ {"type": "Joystick"} ]},
      {"name": "Tank", "components": [
        {"type": "Rigidbody", "mass": 1500, "useGravity": false},
        {"type": "BoxCollider", "size": [2, 1, 4]},
        {"type": "VehicleController", "maxSpeed": 10, "motorAcceleration": 8, "turnSpeed": 45} ]} ]})");
    tank = f.scene().findObject("Tank").get();
    stick = f.scene().findFirst<Joystick>().get();
    controller = tank->getComponent<VehicleController>().get();
  }
  test::EngineFixture f;
  GameObject* tank = nullptr;
  Joystick* stick = nullptr;
  VehicleController* controller = nullptr;
};

}  // namespace

TEST_F(VehicleTest, FullStickAcceleratesAlongItsForwardUpToTheTopSpeedThenBrakesToAStop) {
  stick->holdAt(0, 1);
  // 8 m/s² for half a second gives 4 m/s.
  f.stepSeconds(0.5f);
  EXPECT_NEAR(controller->forwardSpeed(), 4, 0.5);
  // Top speed is due after 10 / 8 = 1.25 s, so by now the limit has been holding for some time.
  f.stepSeconds(4);
  EXPECT_NEAR(controller->forwardSpeed(), 10, 0.3);
  EXPECT_GT(tank->transform().position().z, 10);
  EXPECT_NEAR(tank->transform().position().x, 0, 1e-3);

  stick->releaseStick();
  f.stepSeconds(3);
  EXPECT_NEAR(glm::length(tank->getComponent<Rigidbody>()->velocity()), 0, 0.05);
}

TEST_F(VehicleTest, SteeringRightTurnsItClockwiseSeenFromAbove) {
  stick->holdAt(1, 0);
  // 45 degrees a second for one second. A positive heading runs from +z toward +x, which is
  // clockwise from above.
  f.stepSeconds(1);
  EXPECT_NEAR(headingOf(tank->transform()), 45, 3);
}

TEST_F(VehicleTest, AKinematicBodyIsLeftAlone) {
  // The tank starts at the origin, so the length of its position is the distance it was moved.
  tank->getComponent<Rigidbody>()->setKinematic(true);
  stick->holdAt(0, 1);
  f.stepSeconds(1);
  EXPECT_NEAR(glm::length(tank->transform().position()), 0, 1e-5);
}
