/*
 * Checks how the bird's flight component turns commands into pitch, yaw, roll and speed from frame
 * to frame. Each test begins in the bird, reached by a real form change, then sets commands on the
 * gameplay controller, steps, and compares the component's values with numbers worked out by hand.
 * The commands live in the controller, the eased values in MoveCarScript, and the yaw reference
 * and the ground flag in statics, so a test with several cases has to put all of these back
 * between them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "forms/FormsFixture.h"
#include "platform/core/Math.h"
#include "platform/present/Input.h"

using namespace tri;
using tri::test::FormsTest;

namespace {

// The share of the remaining gap that one eased step with parameter t closes.
float closed(float t) {
  // The curve runs from 0 to 1 just within that range, so t is limited first. Half a second at
  // rate 3.5 gives t = 1.75, for which the formula alone would yield -1.53 instead of 1.
  t = std::fmin(std::fmax(t, 0.0f), 1.0f);
  return t * t * (3 - 2 * t);
}

}  // namespace

class FlightControl : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    loadScene();
    f.step();
    // Has to come before the change, because the new form takes over the rotation the robot had
    // when it was hidden, and the yaw reference comes from it as well.
    form(0).transform().setRotation(math::euler(0, kYaw, 0));
    toBird();
  }
  Transform& bird() { return form(2).transform(); }
  // Puts the bird level at the reference yaw with every eased value at rest, as a fresh arrival on
  // the ground does.
  void levelOut() {
    bird().setLocalEulerAngles({0, kYaw, 0});
    // Enabling on the ground resets pitch, its target and the speed button and reads the yaw from
    // the transform, whereas enabling in mid-air keeps them. The rotation and this flag therefore
    // have to be set before the component is switched off and on.
    vehicleControllerScript::OnGround = true;
    flight().setEnabled(false);
    flight().setEnabled(true);
  }
  static constexpr float kYaw = 90;
};

TEST_F(FlightControl, EachFrameClosesTheEasedShareOfTheGapForItsFrameTime) {
  struct Case {
    float dt;
    bool turnHeld;  // stick left: steering -100 with the left turn held
    float x, yFromReference, z;
  };
  const float s = 1.0f / 60;
  // Pitch eases with t = dt toward 140, yaw and roll with t = 3.5 × dt toward 35 either way. At
  // 0.2 s pitch closes 0.104 of its gap, 14.56, and the others, with t = 0.7, close 0.784 of
  // theirs, 27.44. At 0.5 s pitch is halfway and the others have arrived.
  const Case cases[] = {
      {s, false, 140 * closed(s), 35 * closed(3.5f * s), -35 * closed(3.5f * s)},
      {0.2f, false, 14.56f, 27.44f, -27.44f},
      {0.5f, false, 70, 35, -35},
      // Held turn: the controller turns the bird 55 degrees per second and the yaw is taken over.
      {0.2f, true, 14.56f, -11, 12.32f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("dt " + std::to_string(c.dt) + (c.turnHeld ? " turn held" : ""));
    levelOut();
    gameplay().VerticalMovement(100);
    // In the held row the yaw turns 55 × 0.2 = 11 degrees, and the roll of 12.32 is 35 ×
    // closed(0.4), that is 35 × 0.352, so it rolls more slowly than in the free row of the same
    // length.
    if (c.turnHeld) {
      gameplay().HorizontalMovement(-100);
      gameplay().LeftButtonDown();
    } else {
      // Releasing the button here keeps the free rows independent of the order of the table.
      gameplay().LeftButtonUp();
      gameplay().HorizontalMovement(100);
    }
    f.step(1, c.dt);
    EXPECT_NEAR(flight().curXValue, c.x, 1e-3f);
    EXPECT_NEAR(flight().curYValue - kYaw, c.yFromReference, 1e-2f);
    EXPECT_NEAR(flight().curZValue, c.z, 1e-3f);
    // A command of 100 gives 140 while -0.5 gives -70 on arrival, which fits 140 per unit with the
    // command limited to 1.
    EXPECT_FLOAT_EQ(flight().targetXValue, 140);
    EXPECT_FLOAT_EQ(flight().xAngle, flight().curXValue);
    EXPECT_NEAR(bird().localEulerAngles().x, flight().curXValue, 1e-2f);
    if (c.turnHeld) {
      EXPECT_NEAR(MoveCarScript::yInitialVal, flight().curYValue, 1e-4f) << "the reference follows the turn";
    }
  }
  gameplay().LeftButtonUp();
}

TEST_F(FlightControl, SpeedButtonJumpsToTheFastBandAndReleaseToTheSlowBand) {
  ASSERT_FLOAT_EQ(flight().speed, 5);
  flight().SpeedUpCar();
  Vector3 before = bird().position();
  f.step();
  EXPECT_FLOAT_EQ(flight().speed, 40);
  EXPECT_NEAR(glm::length(bird().position() - before), 5.0f / 60, 1e-4f)
      << "the move uses the speed from before the band";
  f.stepSeconds(1);
  // The fast band starts at 40 and gains 5 per second, so one second gives 45. Three more would
  // give 60, but the band ends at 50.
  EXPECT_NEAR(flight().speed, 45, 1e-3f);
  f.stepSeconds(3);
  EXPECT_FLOAT_EQ(flight().speed, 50);

  flight().SpeedDownCar();
  f.step();
  EXPECT_FLOAT_EQ(flight().speed, 8);
  f.stepSeconds(0.5f);
  // The slow band starts at 8 and loses 5 per second: 8 - 2.5 = 5.5. Another second would go below
  // 5, where it stops.
  EXPECT_NEAR(flight().speed, 5.5f, 1e-3f);
  f.stepSeconds(1);
  EXPECT_FLOAT_EQ(flight().speed, 5);
}

TEST_F(FlightControl, TheScenesSpeedMovesTheFirstFrameOnlyAlongTheBirdsForward) {
  levelOut();
  // The arrival leaves a climbing command of -0.5, which would pitch the bird up.
  gameplay().VerticalMovement(0);
  flight().speed = 20;  // a fast scene value
  flight().setEnabled(false);
  flight().setEnabled(true);
  Vector3 before = bird().position();
  f.step();
  Vector3 moved = bird().position() - before;
  EXPECT_NEAR(glm::length(moved), 20.0f / 60, 1e-4f);
  EXPECT_GT(glm::dot(glm::normalize(moved), bird().forward()), 0.9999f);
  EXPECT_FLOAT_EQ(flight().speed, 8);
}

TEST_F(FlightControl, NothingMovesWhileTheGameIsPaused) {
  gameplay().VerticalMovement(100);
  gameplay().HorizontalMovement(100);
  f.stepSeconds(0.5f);
  Vector3 pos = bird().position();
  Vector3 angles(flight().curXValue, flight().curYValue, flight().curZValue);
  float speed = flight().speed;
  Time::setTimeScale(0);
  f.stepSeconds(2);
  // Exact equality is intended: with a time scale of 0 no share of a gap is closed, so not even
  // rounding may change a value.
  EXPECT_EQ(bird().position(), pos);
  EXPECT_EQ(Vector3(flight().curXValue, flight().curYValue, flight().curZValue), angles);
  EXPECT_EQ(flight().speed, speed);
}

TEST_F(FlightControl, AHeldTurnSteersAndAfterReleaseTheYawSettlesOnTheNewHeading) {
  gameplay().HorizontalMovement(-100);
  gameplay().LeftButtonDown();
  f.stepSeconds(1);
  EXPECT_NEAR(bird().localEulerAngles().y, kYaw - 55, 0.5f);
  EXPECT_NEAR(MoveCarScript::yInitialVal, bird().localEulerAngles().y, 1e-3f);
  const float rolled = flight().curZValue;
  EXPECT_GT(rolled, 0) << "steering left rolls to a positive z angle";

  gameplay().LeftButtonUp();
  // Without steering the yaw target is the reference itself. Had the reference not followed the
  // turn, the bird would now swing back toward 90.
  gameplay().HorizontalMovement(0);
  f.stepSeconds(1);
  EXPECT_NEAR(flight().curYValue, kYaw - 55, 0.5f) << "the yaw eases toward the new reference, not the old one";
  EXPECT_LT(flight().curZValue, rolled);
  EXPECT_GT(flight().curZValue, 0);
}

TEST_F(FlightControl, EnablingInMidAirKeepsTheFlightStateAndOnTheGroundResetsIt) {
  gameplay().VerticalMovement(100);
  f.stepSeconds(0.5f);
  vehicleControllerScript::OnGround = false;
  MoveCarScript& m = flight();
  const float x = m.curXValue, tx = m.targetXValue;
  // Set by hand so that a reset shows: it has to survive the first enabling and be cleared by the
  // second.
  m.isSpeedButtonPressed = true;
  m.setEnabled(false);
  m.setEnabled(true);
  EXPECT_EQ(m.curXValue, x);
  EXPECT_EQ(m.targetXValue, tx);
  EXPECT_TRUE(m.isSpeedButtonPressed);

  vehicleControllerScript::OnGround = true;
  m.setEnabled(false);
  m.setEnabled(true);
  EXPECT_EQ(m.curXValue, 0);
  EXPECT_EQ(m.targetXValue, 0);
  EXPECT_FALSE(m.isSpeedButtonPressed);
  EXPECT_NEAR(m.curYValue, bird().localEulerAngles().y, 1e-4f);
}

TEST_F(FlightControl, CalibrationFromTheAccelerometerShiftsThePitchTargetAtRest) {
  Input::setAcceleration({0.1f, 0.25f, -0.9f});
  f.step();
  ASSERT_TRUE(flight().callOperation("SetAccelerometer"));
  EXPECT_FLOAT_EQ(flight().tiltCalibration(), 0.25f);
  EXPECT_FALSE(object("Canvas/Calibrate").activeSelf());
  gameplay().VerticalMovement(0);
  f.step();
  // The y part of the acceleration is subtracted from the command: 140 × (0 - 0.25) = -35, and
  // below 140 × (-0.5 - 0.25) = -105.
  EXPECT_FLOAT_EQ(flight().targetXValue, -35);
  gameplay().VerticalMovement(-0.5f);
  f.step();
  EXPECT_FLOAT_EQ(flight().targetXValue, -105);
}

TEST_F(FlightControl, SetUpValueLogsItsValueAndTheNextFrameRecomputesTheTarget) {
  std::string error;
  ASSERT_TRUE(invokeOperation(flight(), "setUpValue", CallArg::ofFloat(12.5f), &error)) << error;
  EXPECT_TRUE(log.has("12.5")) << log.dump();
  EXPECT_FLOAT_EQ(flight().targetYValue, 12.5f);
  f.step();
  EXPECT_NEAR(flight().targetYValue, MoveCarScript::yInitialVal, 1e-4f);
}

TEST_F(FlightControl, StickForwardsEveryDragAndTheReleaseToTheGameplayController) {
  struct Case {
    float h, v;
    float down, steer;
    bool left, right;
  };
  // Each axis works like a switch: 0.8 gives the full 100 and 0.5 or 0.3 gives nothing. The last
  // row shows that both axes can act at once.
  const Case cases[] = {
      {0, 0.8f, 100, 0, false, false},     {0, -0.8f, -100, 0, false, false}, {0.8f, 0, 0, 100, false, true},
      {-0.8f, 0.3f, 0, -100, true, false}, {0.5f, -0.5f, 0, 0, false, false}, {-1, -1, -100, -100, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("stick " + std::to_string(c.h) + ", " + std::to_string(c.v));
    stick().holdAt(c.h, c.v);
    f.step();
    EXPECT_FLOAT_EQ(gameplay().downSpinner, c.down);
    EXPECT_FLOAT_EQ(gameplay().steerSpinner, c.steer);
    EXPECT_EQ(GameplayScriptNew::isLeft, c.left);
    EXPECT_EQ(GameplayScriptNew::isRight, c.right);
    EXPECT_EQ(GameplayScriptNew::isControlPressed, c.left || c.right);
    stick().releaseStick();
    f.step();
    EXPECT_FLOAT_EQ(gameplay().downSpinner, 0);
    EXPECT_FLOAT_EQ(gameplay().steerSpinner, 0);
    EXPECT_FALSE(GameplayScriptNew::isLeft || GameplayScriptNew::isRight || GameplayScriptNew::isControlPressed);
  }

  // Out of the bird the controller stores nothing, whatever the stick says.
  birdToRobot();
  stick().holdAt(-1, 1);
  f.step();
  EXPECT_FLOAT_EQ(gameplay().downSpinner, 0);
  EXPECT_FLOAT_EQ(gameplay().steerSpinner, 0);
  EXPECT_FALSE(GameplayScriptNew::isLeft || GameplayScriptNew::isControlPressed);
}

// Past ±90° of pitch the local Euler angles read back with the yaw half a turn away; the held turn
// must still turn the heading smoothly. Below 90° the yaw is the read-back one, as before.
TEST_F(FlightControl, AHeldTurnKeepsItsHeadingWhateverThePitch) {
  struct Case {
    float pitch, command;
  };
  // The first case eases from 60 toward level and stays below 90. The others ease from 120 toward
  // 140 on either side and stay past it, so both branches at the end are reached.
  for (const Case c : {Case{60, 0}, Case{120, 100}, Case{-120, -100}}) {
    SCOPED_TRACE("pitch " + std::to_string(c.pitch));
    levelOut();
    flight().curXValue = c.pitch;  // the first step poses the bird at it
    gameplay().VerticalMovement(c.command);
    gameplay().HorizontalMovement(-100);
    gameplay().LeftButtonDown();
    f.step();
    // Taken after the first step, because that step jumps from level to the starting pitch and
    // must not count as a jump in heading.
    Quaternion before = bird().localRotation();
    float largestStep = 0;
    for (int frame = 1; frame < 60; ++frame) {
      f.step();
      largestStep = std::fmax(largestStep, math::angle(before, bird().localRotation()));
      before = bird().localRotation();
    }
    // The turn itself is under 1 degree a frame, so 2 leaves room for pitch and roll, while a
    // flipped heading would show as a far larger step.
    EXPECT_LT(largestStep, 2.0f) << "the heading never jumps";
    EXPECT_NEAR(flight().curYValue, kYaw - 55, 0.5f);
    EXPECT_NEAR(MoveCarScript::yInitialVal, flight().curYValue, 1e-4f);
    const float readBack = bird().localEulerAngles().y;
    if (std::fabs(flight().curXValue) < 90) {
      EXPECT_NEAR(flight().curYValue, readBack, 1e-3f);
    } else {
      // A pitch of 120 with yaw 35 is the same pose as pitch 60 with yaw 215 and the roll half a
      // turn on, so 215 + 180 wraps back to 35.
      EXPECT_NEAR(flight().curYValue, math::wrap360(readBack + 180), 1e-3f);
    }
    gameplay().LeftButtonUp();
    gameplay().HorizontalMovement(0);
  }
}
