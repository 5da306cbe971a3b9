/*
 * Checks that the two wheel spinners turn about their own local axes by an angle that depends on
 * elapsed game time, and that a wheel holds still at time scale 0.
 */
#include <gtest/gtest.h>

#include "forms/RotateWheel.h"
#include "forms/wheelrotationScriptNew.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "support/EngineFixture.h"

using namespace tri;

namespace {

TEST(Wheels, SpinnersTurnAboutTheirOwnAxisAtTheirRateAndStandStillWhileTheGameIsFrozen) {
  test::EngineFixture f;
  f.loadText(R"({ "objects": [
      { "name": "Car", "rotation": [0, 90, 0], "children": [
          { "name": "Wheel", "components": [ { "type": "RotateWheel" } ] },
          { "name": "Hub", "components": [ { "type": "wheelrotationScriptNew" } ] } ] } ] })");
  Transform& wheel = f.scene().findPath("Car/Wheel")->transform();
  Transform& hub = f.scene().findPath("Car/Hub")->transform();
  f.step();
  const Quaternion w0 = wheel.localRotation(), h0 = hub.localRotation();
  f.step(6, 0.005f);  // 0.03 s: -30 degrees about local x, +15 about local z
  // Multiplying on the right applies the turn in the wheel's own frame. The car is turned 90
  // degrees, so a spin about a world axis would not match. Six steps of 0.005 s at -5 and +2.5
  // degrees each give -30 and +15.
  const Quaternion wExpected = w0 * math::angleAxis(-30, Vector3(1, 0, 0));
  const Quaternion hExpected = h0 * math::angleAxis(15, Vector3(0, 0, 1));
  EXPECT_LT(math::angle(wheel.localRotation(), wExpected), 0.05f);
  EXPECT_LT(math::angle(hub.localRotation(), hExpected), 0.05f);

  Time::setTimeScale(0);
  const Quaternion held = wheel.localRotation();
  f.step(30);
  EXPECT_LT(math::angle(wheel.localRotation(), held), 1e-4f);
  Time::setTimeScale(1);
}

}  // namespace
