#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "support/EngineFixture.h"

using namespace tri;

namespace {
void expectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps) << "x";
  EXPECT_NEAR(a.y, b.y, eps) << "y";
  EXPECT_NEAR(a.z, b.z, eps) << "z";
}
}  // namespace

TEST(WorldConventions, EulerAnglesTurnZThenXThenYByTheRightHandRule) {
  expectNear(math::euler(0, 90, 0) * Vector3(0, 0, 1), {1, 0, 0});   // yaw turns forward to the right
  expectNear(math::euler(90, 0, 0) * Vector3(0, 0, 1), {0, -1, 0});  // pitch tilts forward downward
  expectNear(math::euler(0, 0, 90) * Vector3(1, 0, 0), {0, 1, 0});   // roll lifts the right axis
  Quaternion composed =
      math::angleAxis(40, {0, 1, 0}) * math::angleAxis(30, {1, 0, 0}) * math::angleAxis(50, {0, 0, 1});
  EXPECT_LT(math::angle(math::euler(30, 40, 50), composed), 1e-3f);
}

TEST(WorldConventions, EulerAnglesReadBackInZeroTo360) {
  struct Case {
    Vector3 in, out;
  } cases[] = {
      {{-30, 400, 10}, {330, 40, 10}}, {{10, -90, -45}, {10, 270, 315}}, {{0, 0, 0}, {0, 0, 0}},
      {{45, 180, 90}, {45, 180, 90}},  {{-89, 12, 0}, {271, 12, 0}},
  };
  test::EngineFixture f;
  Scene& s = f.emptyScene();
  GameObject& o = s.createObject("o");
  for (const Case& c : cases) {
    o.transform().setEulerAngles(c.in);
    Vector3 e = o.transform().eulerAngles();
    expectNear(e, c.out, 1e-2f);
    for (float v : {e.x, e.y, e.z}) {
      EXPECT_GE(v, 0.0f);
      EXPECT_LT(v, 360.0f);
    }
  }
}

TEST(WorldConventions, LookAtTranslateAndRotateAround) {
  test::EngineFixture f;
  Scene& s = f.emptyScene();
  Transform& t = s.createObject("o").transform();

  t.lookAt(Vector3(3, 0, 3));
  expectNear(t.forward(), glm::normalize(Vector3(1, 0, 1)));
  expectNear(t.up(), {0, 1, 0});
  t.lookAt(Vector3(0, 5, 0));  // straight up: still a valid rotation with +z on the target
  expectNear(t.forward(), {0, 1, 0});

  t.setPosition({0, 0, 0});
  t.setEulerAngles({0, 90, 0});
  t.translate({0, 0, 2});  // own forward is world +x now
  expectNear(t.position(), {2, 0, 0});
  t.translate({0, 0, 1}, Space::World);
  expectNear(t.position(), {2, 0, 1});

  t.setPosition({1, 0, 0});
  t.setRotation(math::kIdentity);
  t.rotateAround({0, 0, 0}, {0, 1, 0}, 90);
  expectNear(t.position(), {0, 0, -1});
  expectNear(t.eulerAngles(), {0, 90, 0}, 1e-2f);
}

TEST(WorldConventions, SetParentKeepsTheWorldPoseUnderRotatedScaledParents) {
  test::EngineFixture f;
  Scene& s = f.emptyScene();
  Transform& parent = s.createObject("parent").transform();
  parent.setPosition({10, 0, 0});
  parent.setEulerAngles({0, 90, 0});
  parent.setLocalScale({2, 2, 2});
  Transform& child = s.createObject("child").transform();
  child.setPosition({4, 1, 2});
  child.setEulerAngles({0, 30, 0});

  child.setParent(&parent);
  expectNear(child.position(), {4, 1, 2});
  expectNear(child.eulerAngles(), {0, 30, 0}, 1e-2f);
  expectNear(child.worldScale(), {1, 1, 1});

  // Local (1, 0, 0) of a parent turned 90 degrees and scaled 2 is 2 units along world -z.
  child.setLocalPosition({1, 0, 0});
  expectNear(child.position(), {10, 0, -2});
  expectNear(parent.transformPoint({1, 0, 0}), {10, 0, -2});
  expectNear(parent.inverseTransformPoint({10, 0, -2}), {1, 0, 0});
  expectNear(parent.transformDirection({0, 0, 1}), {1, 0, 0});
  expectNear(parent.inverseTransformDirection({1, 0, 0}), {0, 0, 1});

  // Moving the parent moves the child with it; without worldPositionStays the local pose is kept.
  parent.setPosition({0, 0, 0});
  expectNear(child.position(), {0, 0, -2});
  child.setParent(nullptr, false);
  expectNear(child.position(), {1, 0, 0});
  EXPECT_EQ(parent.childCount(), 0);
}

TEST(WorldConventions, ChildIndexOutOfRangeIsAMissingReferenceNotACrash) {
  test::EngineFixture f;
  Scene& s = f.emptyScene();
  Transform& t = s.createObject("o").transform();
  s.createObject("kid", &t);
  EXPECT_EQ(&t.getChild(0).gameObject(), s.findObject("kid").get());
  EXPECT_THROW(t.getChild(1), MissingReferenceError);
  EXPECT_THROW(t.getChild(-1), MissingReferenceError);
  EXPECT_THROW(t.setParent(&t.getChild(0)), std::invalid_argument);
}

// A move walks down only as far as it has something to do; every listener below still hears every
// move, however many come between two reads of the world pose, and a listened subtree moved in from
// elsewhere is heard through its new parent. World poses read after any mix of moves and reads are right.
TEST(WorldConventions, ListenersBelowHearEveryMoveAndWorldPosesStayRight) {
  struct Counter : TransformListener {
    int heard = 0;
    void transformChanged(Transform&) override { ++heard; }
  };
  test::EngineFixture f;
  Scene& s = f.emptyScene();
  Transform& root = s.createObject("Root").transform();
  Transform& arm = s.createObject("Arm", &root).transform();
  Transform& hand = s.createObject("Hand", &arm).transform();
  Transform& leg = s.createObject("Leg", &root).transform();
  Transform& elsewhere = s.createObject("Elsewhere").transform();
  Transform& foot = s.createObject("Foot", &elsewhere).transform();
  arm.setLocalPosition({1, 0, 0});
  hand.setLocalPosition({0, 1, 0});
  Counter atHand, atFoot;
  hand.addListener(&atHand);
  foot.addListener(&atFoot);

  root.setPosition({10, 0, 0});
  root.setPosition({20, 0, 0});
  EXPECT_EQ(atHand.heard, 2) << "both moves, with no read between them";
  expectNear(arm.position(), {21, 0, 0});  // the arm is clean now, the hand still stale
  root.setPosition({30, 0, 0});
  expectNear(hand.position(), {31, 1, 0});
  EXPECT_EQ(atHand.heard, 3);

  foot.setParent(&leg, false);
  const int before = atFoot.heard;
  root.setPosition({40, 0, 0});
  root.setPosition({50, 0, 0});
  EXPECT_EQ(atFoot.heard, before + 2) << "a listened part moved in under an unlistened one";
  expectNear(foot.position(), {50, 0, 0});
  hand.removeListener(&atHand);
  foot.removeListener(&atFoot);
}
