/*
 * Builds small scenes from JSON text, with a sign at the origin and player guns around it, and
 * checks which gun the sign turns to and when. The fixture's build method has to run first, since
 * the other helpers look up objects in the scene it loaded. Tests then move guns or switch them on
 * and off, let a physics step pass and compare the sign's axes with the expected direction. A
 * separate test at the end loads and runs a traffic controller.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "support/EngineFixture.h"

using namespace tri;

namespace {

// The name is also the root of the gun's internal paths, so guns in one scene need different
// names.
struct Gun {
  std::string name;
  Vector3 position;
  bool active = true;
};

std::string vec(const Vector3& v) {
  return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + "]";
}

// A complete player gun (barrel, muzzle, eye, crosshair, look-at point) so that it passes the
// loader's checks and aims every frame like the real ones, with nothing to aim at.
std::string gunObject(const Gun& g) {
  // The name is pasted into the JSON unescaped, both as the object's name and as the start of
  // references such as "Gun/Eye", so it must not contain quotes or slashes.
  const std::string& n = g.name;
  return R"({ "name": ")" + n + R"(", "position": )" + vec(g.position) + R"(, "active": )" +
         (g.active ? "true" : "false") + R"(, "components": [ { "type": "gunHandlerScript", "Sound": false,
      "Eye": ")" +
         n + R"(/Eye", "crossHare": ")" + n + R"(/Cross", "lookAtObject": ")" + n + R"(/Look",
      "bullet": "template:Bullet", "BulletPosition": [")" +
         n + R"(/Barrel/Muzzle"] } ],
    "children": [ { "name": "Barrel", "children": [ { "name": "Muzzle" } ] },
                  { "name": "Eye" }, { "name": "Cross" }, { "name": "Look" } ] })";
}

// A sign at the origin facing along `rotation` (Euler degrees), then the guns in list order.
class LookAt : public ::testing::Test {
 protected:
  void build(const std::vector<Gun>& guns, const Vector3& rotation = Vector3(0)) {
    // The template is written before the scene is loaded because every gun refers to it.
    f.writeTemplate("Bullet", R"({ "name": "Bullet", "components": [ { "type": "Rigidbody" } ] })");
    std::string objects =
        R"({ "name": "Sign", "rotation": )" + vec(rotation) + R"(, "components": [ { "type": "LookAtScript" } ] })";
    // The sign always comes first, so each gun can simply be added with a leading comma. The order
    // of the list becomes the order in the scene, which one test relies on.
    for (const Gun& g : guns) objects += ", " + gunObject(g);
    f.loadText(R"({ "objects": [ )" + objects + " ] }");
  }
  // Two frames of 1/60 s always hold at least one 0.02 s physics step.
  void physicsStep() { f.step(2); }
  // Looked up on every call, because a test may build several scenes and an older reference would
  // belong to a replaced one.
  Transform& sign() { return f.scene().findPath("Sign")->transform(); }
  GameObject& gun(const std::string& name) { return *f.scene().findPath(name); }
  void expectFacing(const Vector3& point) {
    // Only the direction matters: (30, 40, 0) becomes (0.6, 0.8, 0). The point must differ from
    // the sign's position, or there is nothing to normalize.
    const Vector3 want = glm::normalize(point - sign().position());
    const Vector3 fwd = sign().forward();
    EXPECT_NEAR(fwd.x, want.x, 1e-4f);
    EXPECT_NEAR(fwd.y, want.y, 1e-4f);
    EXPECT_NEAR(fwd.z, want.z, 1e-4f);
    EXPECT_NEAR(sign().right().y, 0, 1e-4f) << "no roll: the right axis stays level";
    EXPECT_GT(sign().up().y, 0) << "world up kept up";
  }

  test::EngineFixture f;
  LogCapture log;
};

TEST_F(LookAt, TheSignTurnsTowardAGunWithin100UnitsUprightAndFollowsItOnPhysicsSteps) {
  // The distances run from about 23 to 99.5, just inside the limit. The last gun is almost
  // overhead, and its offset of 1 keeps the level right axis defined.
  const Vector3 cases[] = {{60, 0, 0}, {0, 0, -99.5f}, {30, 40, 0}, {-20, -10, 5}, {0, 70, 1}};
  for (const Vector3& at : cases) {
    SCOPED_TRACE(vec(at));
    build({{"Gun", at}});
    physicsStep();
    expectFacing(at);

    const Vector3 moved = at * 0.5f + Vector3(5, 3, 0);  // still in range
    gun("Gun").transform().setPosition(moved);
    // At time scale 0 frames go on but physics doesn't, so a sign that turned in its frame update
    // would be caught here.
    Time::setTimeScale(0);
    const Quaternion held = sign().rotation();
    f.step(5);
    EXPECT_LT(math::angle(sign().rotation(), held), 1e-4f) << "no physics step, no turn";
    Time::setTimeScale(1);
    physicsStep();
    expectFacing(moved);
  }
  EXPECT_EQ(log.errors(), 0) << log.dump();
}

TEST_F(LookAt, OfSeveralGunsInRangeTheLastInTheListDecides) {
  // First and Second are both 50 away, so distance can't decide between them. Third is last but
  // out of range at 150, so it must be passed over.
  build({{"First", {50, 0, 0}}, {"Second", {0, 0, -50}}, {"Third", {0, 0, 150}}});
  f.step(3);
  expectFacing(Vector3(0, 0, -50));
  // Brought into range, the far gun is now the last one within 100.
  gun("Third").transform().setPosition(Vector3(-40, 0, 0));
  physicsStep();
  expectFacing(Vector3(-40, 0, 0));
}

TEST_F(LookAt, WithNoGunWithinRangeTheSignKeepsItsLastRotation) {
  // Exactly 100 is out of range.
  build({{"Edge", {100, 0, 0}}, {"Far", {0, 0, 150}}}, Vector3(0, 45, 0));
  const Quaternion start = math::euler(0, 45, 0);
  f.step(10);
  EXPECT_LT(math::angle(sign().rotation(), start), 1e-3f);

  gun("Edge").transform().setPosition(Vector3(0, 0, 30));
  physicsStep();
  expectFacing(Vector3(0, 0, 30));
  gun("Edge").transform().setPosition(Vector3(0, 0, 300));  // gone out of range again
  f.step(10);
  expectFacing(Vector3(0, 0, 30));
}

TEST_F(LookAt, AGunOnAnInactiveObjectIsIgnored) {
  // The inactive gun is placed last, where it would win if it were counted.
  build({{"Live", {50, 0, 0}}, {"Off", {0, 0, -50}, false}});
  f.step(3);
  expectFacing(Vector3(50, 0, 0));

  gun("Off").setActive(true);
  physicsStep();
  expectFacing(Vector3(0, 0, -50));
  // Switching the gun off gives the sign back to the earlier one, so the choice is made anew and
  // not remembered.
  gun("Off").setActive(false);
  physicsStep();
  expectFacing(Vector3(50, 0, 0));
  gun("Live").setActive(false);
  f.step(5);
  SCOPED_TRACE("with every gun switched off the last rotation stays");
  expectFacing(Vector3(50, 0, 0));
  EXPECT_EQ(log.errors(), 0) << log.dump();
}

TEST(TrafficControllerScene, AnObjectCarryingTheTrafficControllerLoadsAndRuns) {
  test::EngineFixture f;
  LogCapture log;
  // The controller gets no settings and no other objects, so it has to load and run on its
  // defaults without logging an error.
  f.loadText(R"({ "objects": [ { "name": "Traffic", "components": [ { "type": "TrafiicController" } ] } ] })");
  f.step(5);
  EXPECT_EQ(log.errors(), 0) << log.dump();
}

}  // namespace
