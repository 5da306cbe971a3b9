/*
 * Drives the ready-made cameras and the aiming component through a running engine and checks where
 * they end up. The fixture puts a target and an empty rig into a fresh scene, and a test adds the
 * component under test to one of them. Touches are queued on the shared input and take effect in
 * the next step, so queueing, stepping and reading the transforms have to follow in that order.
 * Expected positions come from the target standing at z = 10 and facing +x, which makes "behind"
 * mean smaller x.
 */
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/present/Input.h"
#include "platform/readymade/AimBehaviour.h"
#include "platform/readymade/FollowCamera.h"
#include "platform/readymade/OrbitCamera.h"
#include "platform/readymade/TouchOrbitCamera.h"
#include "platform/readymade/TouchPad.h"
#include "support/EngineFixture.h"

using namespace tri;

namespace {

// The tolerance holds per axis, not for the distance. The loose default suits positions a camera
// eases towards, and unit directions are compared with a tighter value.
void expectNear(const Vector3& a, const Vector3& b, float tol = 0.05f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

Touch touch(int id, glm::vec2 pos, glm::vec2 delta, TouchPhase phase) {
  Touch t;
  t.fingerId = id;
  t.position = pos;
  t.deltaPosition = delta;
  t.phase = phase;
  return t;
}

// A camera rig and a target standing at (0,0,10) facing +x.
class CameraRig : public ::testing::Test {
 protected:
  void SetUp() override {
    Scene& s = f.emptyScene();
    Input::setScreenSize(800, 480);  // after the engine starts: it resets the input
    target = &s.createObject("Robot");
    target->transform().setPosition({0, 0, 10});
    target->transform().setEulerAngles({0, 90, 0});
    rig = &s.createObject("CameraRig");
  }
  // Reads the transform anew on each call, so a value needed for a later comparison must be copied
  // before stepping.
  Vector3 rigPos() const { return rig->transform().position(); }
  test::EngineFixture f;
  // Both objects belong to the scene inside the fixture, and these pointers only refer to them.
  GameObject* target = nullptr;
  GameObject* rig = nullptr;
};

}  // namespace

TEST_F(CameraRig, FollowCameraSettlesBehindAndAboveItsTargetAndLooksAtIt) {
  auto& follow = rig->addComponent<FollowCamera>();
  follow.distance = 3.5f;
  follow.height = 2.5f;
  follow.setTarget(&target->transform());
  // Five seconds give the easing time to die out. Behind a target at x = 0 facing +x is x = -3.5,
  // raised by 2.5, with z still 10.
  f.stepSeconds(5);
  expectNear(rigPos(), {-3.5f, 2.5f, 10});
  Vector3 toTarget = glm::normalize(target->transform().position() - rigPos());
  expectNear(rig->transform().forward(), toTarget, 1e-3f);
}

TEST_F(CameraRig, FollowCameraWithItsTargetClearedStaysWhereItIs) {
  auto& follow = rig->addComponent<FollowCamera>();
  follow.setTarget(&target->transform());
  // Snapping puts the camera in place without any stepping, so the position noted next is a
  // settled one and later movement could not be leftover easing.
  follow.snapToTarget();
  Vector3 was = rigPos();
  follow.clearTarget();
  target->transform().setPosition({50, 0, 50});
  f.stepSeconds(1);
  expectNear(rigPos(), was, 1e-5f);
  // A removed target reads as none.
  follow.setTarget(&target->transform());
  // The follower is not told about the removal. Its target reference has to turn false by itself,
  // and the steps in between must run with the target gone.
  f.scene().destroy(*target);
  f.step(3);
  EXPECT_FALSE(follow.target);
}

TEST_F(CameraRig, OrbitCameraKeepsItsDistanceAndTurnsWithTouchPadDrags) {
  GameObject& padObject = f.scene().createObject("TouchPad");
  // The pad sits on an object of its own, apart from the camera, so the drag has to reach the
  // camera across objects.
  padObject.addComponent<TouchPad>();
  auto& orbit = rig->addComponent<OrbitCamera>();
  orbit.target = &target->transform();
  orbit.targetOffset = {0, 0, 0};
  orbit.distance = 5;
  orbit.xSpeed = 0.5f;
  f.step();
  EXPECT_NEAR(glm::length(rigPos() - target->transform().position()), 5, 1e-3);
  // Taken after the first step, so the drag is measured against the angle the camera really
  // started from.
  float yaw0 = orbit.yaw();

  Input::queueTouch(touch(3, {600, 200}, {0, 0}, TouchPhase::Began));
  f.step();
  Input::queueTouch(touch(3, {640, 200}, {40, 0}, TouchPhase::Moved));
  f.step();
  // A drag of 40 px at an xSpeed of 0.5 degrees per pixel gives 20 degrees.
  EXPECT_NEAR(orbit.yaw(), yaw0 + 20, 1e-3);
  Input::queueTouch(touch(3, {640, 200}, {0, 0}, TouchPhase::Ended));
  f.step();
  // A move of a finger that lifted earlier turns nothing.
  Input::queueTouch(touch(3, {700, 200}, {60, 0}, TouchPhase::Moved));
  // Were the late move accepted, its 60 px would add another 30 degrees.
  f.step();
  EXPECT_NEAR(orbit.yaw(), yaw0 + 20, 1e-3);

  target->transform().setPosition({20, 3, -4});
  // One step is enough here: this camera keeps its exact distance even when the target jumps, with
  // no easing to wait for.
  f.step();
  EXPECT_NEAR(glm::length(rigPos() - target->transform().position()), 5, 1e-3);
  expectNear(rig->transform().forward(), glm::normalize(target->transform().position() - rigPos()), 1e-3f);
}

TEST_F(CameraRig, OrbitCameraPitchStaysWithinItsLimits) {
  rig->addComponent<TouchPad>();
  auto& orbit = rig->addComponent<OrbitCamera>();
  orbit.target = &target->transform();
  Input::queueTouch(touch(0, {100, 100}, {0, 0}, TouchPhase::Began));
  f.step();
  // The touch carries a zero delta, so the turn has to come from the change in position. A drag of
  // 5100 px towards smaller y overshoots the upper limit, and the next one, 14000 px the other
  // way, overshoots the lower.
  Input::queueTouch(touch(0, {100, -5000}, {0, 0}, TouchPhase::Moved));
  f.step();
  EXPECT_FLOAT_EQ(orbit.pitch(), orbit.yMaxLimit);
  Input::queueTouch(touch(0, {100, 9000}, {0, 0}, TouchPhase::Moved));
  f.step();
  EXPECT_FLOAT_EQ(orbit.pitch(), orbit.yMinLimit);
}

// Over the shoulder: the view runs parallel to the line through the target, so the target stands
// left of and below the middle of the screen, which shows the ground ahead. A wall behind the target
// pulls the camera in front of it, and the view does not turn.
TEST_F(CameraRig, OrbitCameraOverTheShoulderShowsTheTargetLeftAndLowAndStaysOutOfAWallBehindIt) {
  auto& orbit = rig->addComponent<OrbitCamera>();
  orbit.target = &target->transform();
  orbit.targetOffset = {0, 2.5f, 0};
  orbit.shoulderOffset = {1.5f, 0.2f, 0};
  orbit.distance = 5;
  orbit.setAngles(90, 8);  // looking along +x, a little down
  f.step();
  const Transform& cam = rig->transform();
  // In camera space x runs right, y up and z forward. The shoulder offset moves the camera 1.5 to
  // the right, so the chest should appear at about x = -1.5, beyond the -1.0 asked for.
  const Vector3 seen = cam.inverseTransformPoint(target->transform().position() + Vector3(0, 1.2f, 0));
  EXPECT_LT(seen.x, -1.0f) << "the target's chest stands left of the middle";
  EXPECT_LT(seen.y, -1.0f) << "and below it";
  EXPECT_GT(seen.z, 3.0f);
  EXPECT_GT(cam.forward().x, 0.95f);
  EXPECT_LT(cam.forward().y, 0) << "the middle of the screen shows the ground ahead";

  GameObject& wall = f.scene().createObject("Wall");
  // The wall is 0.4 thick and centred at x = -2, so its face towards the target lies at x = -1.8.
  // The camera hung back near x = -5, which puts the wall between the two.
  wall.transform().setPosition({-2, 2, 10});
  wall.addComponent<BoxCollider>().size = Vector3(0.4f, 8, 8);
  f.step(2);
  EXPECT_GT(rigPos().x, -1.8f + orbit.wallMargin - 0.05f) << "in front of the wall's face";
  EXPECT_GT(cam.forward().x, 0.95f) << "the view keeps its direction";
  // `cam` is a reference to the live transform, so this measures from the pulled-in position.
  // Pulling in too far would bring the target to z = 0 or behind the camera.
  const Vector3 seenNow = cam.inverseTransformPoint(target->transform().position());
  EXPECT_GT(seenNow.z, 0.3f) << "the target is still in front of the camera";
}

TEST_F(CameraRig, FollowCameraWithLookAheadAimsPastItsTargetAndPullsInFrontOfAWall) {
  auto& follow = rig->addComponent<FollowCamera>();
  follow.distance = 9;
  follow.height = 4;
  follow.lookAhead = 12;
  follow.lookHeight = 1.5f;
  follow.setTarget(&target->transform());
  follow.snapToTarget();
  f.step();
  expectNear(rigPos(), {-9, 4, 10});
  // The aim point lies 12 ahead of the target along +x and 1.5 above its origin, hence (12, 1.5,
  // 10) and not the target itself.
  const Vector3 look = glm::normalize(Vector3(12, 1.5f, 10) - rigPos());
  expectNear(rig->transform().forward(), look, 1e-3f);

  GameObject& wall = f.scene().createObject("Wall");
  // Centred at x = -5 and 0.4 thick, the wall has its near face at x = -4.8, between the target at
  // 0 and the camera at -9.
  wall.transform().setPosition({-5, 3, 10});
  wall.addComponent<BoxCollider>().size = Vector3(0.4f, 6, 8);
  f.step(2);
  EXPECT_GT(rigPos().x, -4.8f + follow.wallMargin - 0.05f) << "in front of the wall's face";
  EXPECT_LT(rigPos().x, 0.0f) << "still behind the target";
}

TEST_F(CameraRig, TouchOrbitCameraOrbitsANewTargetAtItsDistance) {
  auto& cam = rig->addComponent<TouchOrbitCamera>();
  cam.distance = 6;
  cam.setTarget(&target->transform());
  f.step();
  EXPECT_NEAR(glm::length(rigPos() - target->transform().position()), 6, 1e-3);
  // Two fingers spreading apart by 100 px zoom in by 2 m.
  Input::queueTouch(touch(0, {350, 200}, {0, 0}, TouchPhase::Began));
  // Both fingers go into the queue before the step, so they land in the same frame, 100 px apart.
  // The moves below are paired likewise and leave them 200 px apart.
  Input::queueTouch(touch(1, {450, 200}, {0, 0}, TouchPhase::Began));
  f.step();
  Input::queueTouch(touch(0, {300, 200}, {-50, 0}, TouchPhase::Moved));
  Input::queueTouch(touch(1, {500, 200}, {50, 0}, TouchPhase::Moved));
  f.step();
  EXPECT_NEAR(cam.distance, 4, 1e-3);
  // The rig must already stand at the new distance in the step that changed the zoom, not a frame
  // later.
  EXPECT_NEAR(glm::length(rigPos() - target->transform().position()), 4, 1e-3);
}

TEST_F(CameraRig, AimBehaviourTurnsTheBodyToTheCamerasHorizontalForward) {
  rig->transform().setEulerAngles({30, 200, 0});  // looking down and back-left
  // The body hangs below a target that is itself turned by 90 degrees. A yaw written as a local
  // angle would come out 90 degrees off, so the check on the world-space forward catches it.
  GameObject& body = f.scene().createObject("Body", &target->transform());
  auto& aim = target->addComponent<AimBehaviour>();
  aim.body = &body.transform();
  aim.aimCamera = &rig->transform();
  // Called directly, without a step, so the result depends on this call alone.
  aim.turnTowardAim();
  Vector3 want = rig->transform().forward();
  // Dropping y removes the 30 degrees of downward pitch and leaves the yaw of 200. Normalizing is
  // needed because the flattened vector is shorter than one.
  want.y = 0;
  expectNear(body.transform().forward(), glm::normalize(want), 1e-4f);
  expectNear(body.transform().up(), {0, 1, 0}, 1e-4f);
}

TEST_F(CameraRig, AimBehaviourWithoutAnyCameraLeavesTheBodyAlone) {
  auto& aim = target->addComponent<AimBehaviour>();
  Quaternion before = target->transform().rotation();
  // With neither a camera nor a body assigned, the call must return without turning the object it
  // sits on.
  aim.turnTowardAim();
  EXPECT_LT(math::angle(before, target->transform().rotation()), 1e-3f);
}
