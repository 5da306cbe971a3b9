#include <btBulletDynamicsCommon.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Assets.h"
#include "support/EngineFixture.h"

using namespace tri;

namespace {

constexpr float kStep = 0.02f;

// Writes every physics event it receives as "<own object>:<kind>:<other object>".
class EventLog : public Behaviour {
 public:
  static std::vector<std::string>& lines() {
    static std::vector<std::string> l;
    return l;
  }
  bool throwOnEnter = false;
  Collision last;
  int collisions = 0;

  void OnTriggerEnter(Collider& other) override {
    lines().push_back(gameObject().name() + ":enter:" + other.gameObject().name());
    if (throwOnEnter) throw std::runtime_error("boom");
  }
  void OnTriggerExit(Collider& other) override {
    lines().push_back(gameObject().name() + ":exit:" + other.gameObject().name());
  }
  void OnCollisionEnter(const Collision& c) override {
    lines().push_back(gameObject().name() + ":hit:" + c.gameObject().name());
    last = c;
    ++collisions;
  }
};

// A ball of radius 0.5 on `layer` flying at `v` without gravity.
Rigidbody& flyingBall(Scene& s, const char* name, Vector3 p, Vector3 v, int layer) {
  GameObject& o = s.createObject(name);
  o.setLayer(layer);
  o.transform().setPosition(p);
  o.addComponent<SphereCollider>().radius = 0.5f;
  auto& r = o.addComponent<Rigidbody>();
  r.setUseGravity(false);
  r.setVelocity(v);
  return r;
}

std::vector<std::string> take() {
  auto out = EventLog::lines();
  EventLog::lines().clear();
  return out;
}

class Physics3D : public ::testing::Test {
 protected:
  void SetUp() override {
    TypeRegistry::add<EventLog, Behaviour>("PhysicsTestEventLog");
    EventLog::lines().clear();
    scene = &f.emptyScene();
  }

  GameObject& object(const std::string& name, Vector3 pos, Transform* parent = nullptr) {
    GameObject& o = scene->createObject(name, parent);
    o.transform().setPosition(pos);
    return o;
  }
  BoxCollider& box(GameObject& o, Vector3 size, bool trigger = false) {
    auto& c = o.addComponent<BoxCollider>();
    c.size = size;
    c.isTrigger = trigger;
    return c;
  }
  Rigidbody& body(GameObject& o, float mass = 1, bool gravity = false) {
    auto& r = o.addComponent<Rigidbody>();
    r.mass = mass;
    r.setUseGravity(gravity);
    return r;
  }
  GameObject& ball(const std::string& name, Vector3 pos, float radius = 0.5f, bool gravity = false) {
    GameObject& o = object(name, pos);
    o.addComponent<SphereCollider>().radius = radius;
    body(o, 1, gravity);
    return o;
  }
  void steps(int n) { f.step(n, kStep); }

  test::EngineFixture f;
  Scene* scene = nullptr;
};

// ---- bodies and forces ------------------------------------------------------------------

TEST_F(Physics3D, EachForceModeChangesVelocityByItsExactAmountInOneStep) {
  struct Case {
    ForceMode mode;
    float mass;
    float expected;  // Δv along x for a push of 10
  } cases[] = {
      {ForceMode::Force, 2, 10 * kStep / 2},
      {ForceMode::Acceleration, 2, 10 * kStep},
      {ForceMode::Impulse, 2, 10.0f / 2},
      {ForceMode::VelocityChange, 2, 10},
  };
  std::vector<Rigidbody*> bodies;
  for (int i = 0; i < 4; ++i) {
    Rigidbody& r = body(ball("b" + std::to_string(i), Vector3(i * 10.0f, 0, 0)), cases[i].mass);
    r.mass = cases[i].mass;
    r.addForce(Vector3(10, 0, 0), cases[i].mode);
    bodies.push_back(&r);
  }
  steps(1);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(bodies[i]->velocity().x, cases[i].expected, 1e-5f) << "mode " << i;
    EXPECT_NEAR(bodies[i]->velocity().y, 0, 1e-6f);
  }
  steps(1);  // a force lasts one step only
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(bodies[i]->velocity().x, cases[i].expected, 1e-5f);
}

TEST_F(Physics3D, ExplosionFallsOffWithDistanceAndGivesEveryMassTheSameSpeed) {
  Rigidbody& light = *ball("light", Vector3(5, 0, 0)).getComponent<Rigidbody>();
  Rigidbody& heavy = *ball("heavy", Vector3(0, 0, -10)).getComponent<Rigidbody>();
  Rigidbody& far = *ball("far", Vector3(0, 0, 20)).getComponent<Rigidbody>();
  Rigidbody& lifted = *ball("lifted", Vector3(-10, 0, 0)).getComponent<Rigidbody>();
  heavy.setMass(7);
  for (Rigidbody* r : {&light, &heavy, &far})
    r->addExplosionForce(15 * r->mass, Vector3(0, 0, 0), 20, 0, ForceMode::Impulse);
  lifted.addExplosionForce(15, Vector3(0, 0, 0), 20, 10, ForceMode::Impulse);
  steps(1);
  EXPECT_NEAR(light.velocity().x, 15 * (1 - 5.0f / 20), 1e-4f);
  EXPECT_NEAR(heavy.velocity().z, -15 * (1 - 10.0f / 20), 1e-4f);
  EXPECT_NEAR(glm::length(far.velocity()), 0, 1e-6f);  // exactly at the radius
  // From (0, -10, 0) to (-10, 0, 0): up and out at 45°, magnitude by the true distance 10.
  Vector3 v = lifted.velocity();
  EXPECT_NEAR(glm::length(v), 15 * 0.5f, 1e-4f);
  EXPECT_NEAR(v.y, -v.x, 1e-4f);
  EXPECT_GT(v.y, 0);
}

TEST_F(Physics3D, DynamicBodyFallsAndWritesItsPoseBackToItsTransform) {
  GameObject& b = ball("ball", Vector3(0, 10, 0), 0.5f, true);
  steps(50);  // one second
  // Semi-implicit Euler over 50 steps: y = 10 − g·dt²·(1 + … + 50).
  EXPECT_NEAR(b.transform().position().y, 10 - 9.81f * kStep * kStep * 50 * 51 / 2, 1e-3f);
  EXPECT_NEAR(b.getComponent<Rigidbody>()->velocity().y, -9.81f, 1e-3f);
}

TEST_F(Physics3D, KinematicRespawnHoldsThePlacedBodyThenReleasesItToFall) {
  GameObject& b = ball("player", Vector3(0, 20, 0), 0.5f, true);
  Rigidbody& r = *b.getComponent<Rigidbody>();
  steps(10);
  ASSERT_LT(r.velocity().y, -1);
  r.setKinematic(true);
  b.transform().setPosition(Vector3(3, 5, 3));
  EXPECT_EQ(r.velocity(), Vector3(0, 0, 0));
  steps(50);
  EXPECT_EQ(b.transform().position(), Vector3(3, 5, 3));
  r.setKinematic(false);
  steps(10);
  EXPECT_LT(b.transform().position().y, 5 - 0.1f);
  EXPECT_NEAR(b.transform().position().x, 3, 1e-4f);
}

TEST_F(Physics3D, GravitySwitchedOnMidFlightBendsTheFlightFromThatStep) {
  GameObject& b = ball("bird", Vector3(0, 10, 0));
  Rigidbody& r = *b.getComponent<Rigidbody>();
  r.setVelocity(Vector3(5, 0, 0));
  steps(25);
  EXPECT_NEAR(b.transform().position().y, 10, 1e-5f);
  EXPECT_NEAR(b.transform().position().x, 5 * 25 * kStep, 1e-3f);
  r.setUseGravity(true);
  steps(1);
  EXPECT_NEAR(r.velocity().y, -9.81f * kStep, 1e-4f);
  EXPECT_NEAR(r.velocity().x, 5, 1e-4f);
}

TEST_F(Physics3D, MovingATransformTeleportsItsBodyAndStaticColliderForEveryKindOfQuery) {
  GameObject& wall = object("wall", Vector3(0, 0, 10));
  box(wall, Vector3(2, 2, 2));
  GameObject& b = ball("ball", Vector3(0, 0, 20));
  GameObject& k = ball("kinematic", Vector3(5, 0, 20));
  k.getComponent<Rigidbody>()->setKinematic(true);
  ASSERT_TRUE(Physics::raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), 50));
  wall.transform().setPosition(Vector3(30, 0, 10));
  b.transform().setPosition(Vector3(0, 0, 15));
  k.transform().setPosition(Vector3(-5, 0, 15));
  // Default rays walk the engine's trees; rays that include layer 2 and sphere overlaps walk
  // Bullet's broadphase: all see the moves at once, before any step.
  for (int mask : {kDefaultRaycastLayers, kAllLayers}) {
    SCOPED_TRACE(mask);
    auto hit = Physics::raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), 50, mask);
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->object(), &b);
    EXPECT_NEAR(hit->distance, 14.5f, 1e-3f);
    auto side = Physics::raycast(Vector3(0, 0, 15), Vector3(-1, 0, 0), 50, mask);
    ASSERT_TRUE(side);
    EXPECT_EQ(&side->object(), &k);
  }
  EXPECT_THAT(Physics::overlapSphere(Vector3(-5, 0, 15), 0.2f),
              ::testing::ElementsAre(k.getComponent<SphereCollider>().get()));
  EXPECT_TRUE(Physics::overlapSphere(Vector3(5, 0, 20), 0.2f).empty()) << "nothing left where it was";
  steps(1);  // the teleported body keeps its place (no velocity came of the move)
  EXPECT_NEAR(b.transform().position().z, 15, 1e-5f);
}

TEST_F(Physics3D, ChildColliderBelongsToTheNearestAncestorBody) {
  GameObject& car = object("car", Vector3(0, 0, 0));
  Rigidbody& r = body(car);
  GameObject& bumper = object("bumper", Vector3(0, 0, 2), &car.transform());
  BoxCollider& c = box(bumper, Vector3(1, 1, 1));
  EXPECT_EQ(c.attachedRigidbody().get(), &r);
  EXPECT_EQ(&c.hitObject(), &car);
  r.setVelocity(Vector3(0, 0, 10));
  steps(5);  // the child moves with its body
  EXPECT_NEAR(bumper.transform().position().z, 3, 1e-4f);
  r.setEnabled(false);  // without the body the collider is static
  EXPECT_EQ(c.attachedRigidbody().get(), nullptr);
  EXPECT_EQ(&c.hitObject(), &bumper);
}

// ---- ray casts --------------------------------------------------------------------------

TEST_F(Physics3D, RayReportsPointNormalDistanceAndColliderOfABox) {
  GameObject& wall = object("wall", Vector3(0, 1, 10));
  BoxCollider& c = box(wall, Vector3(4, 4, 2));
  auto hit = Physics::raycast(Vector3(0, 1, 0), Vector3(0, 0, 3), 50);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.z, 9, 1e-3f);
  EXPECT_NEAR(hit->point.y, 1, 1e-3f);
  EXPECT_NEAR(hit->normal.z, -1, 1e-4f);
  EXPECT_NEAR(hit->distance, 9, 1e-3f);
  EXPECT_EQ(hit->collider, &c);
  EXPECT_EQ(hit->rigidbody, nullptr);
  EXPECT_EQ(&hit->object(), &wall);
  EXPECT_FALSE(Physics::raycast(Vector3(0, 1, 0), Vector3(0, 0, 1), 8.9f));  // too short
  EXPECT_FALSE(Physics::raycast(Vector3(0, 1, 0), Vector3(0, 0, -1), 50));   // wrong way
}

TEST_F(Physics3D, RayOfZeroLengthOrDirectionHitsNothing) {
  box(object("wall", Vector3(0, 0, 0)), Vector3(10, 10, 10));
  box(object("far", Vector3(0, 0, 20)), Vector3(2, 2, 2));
  EXPECT_FALSE(Physics::raycast(Vector3(0, 0, -10), Vector3(0, 0, 0), 50));
  EXPECT_FALSE(Physics::raycast(Vector3(0, 0, -10), Vector3(0, 0, 1), 0));
  EXPECT_FALSE(Physics::raycast(Vector3(0, 0, -10), Vector3(0, 0, 1), -5));
  EXPECT_TRUE(Physics::raycastAll(Vector3(0, 0, -10), Vector3(0, 0, 0), 50).empty());
}

TEST_F(Physics3D, RayIgnoresTheColliderItStartsInsideAndFindsTheNextOne) {
  GameObject& shooter = ball("shooter", Vector3(0, 0, 0), 1.0f);
  GameObject& target = object("target", Vector3(0, 0, 10));
  box(target, Vector3(2, 2, 2));
  auto hit = Physics::raycast(shooter.transform().position(), Vector3(0, 0, 1), 50);
  ASSERT_TRUE(hit);
  EXPECT_EQ(&hit->object(), &target);
  auto all = Physics::raycastAll(Vector3(0, 0, 10), Vector3(0, 0, -1), 50);  // from inside the target
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(&all[0].object(), &shooter);
  EXPECT_NEAR(all[0].distance, 9, 1e-3f);
}

TEST_F(Physics3D, DefaultRaysSkipLayerTwoAndTriggers) {
  GameObject& ignored = object("ignored", Vector3(0, 0, 5));
  ignored.setLayer(2);
  box(ignored, Vector3(2, 2, 2));
  GameObject& zone = object("zone", Vector3(0, 0, 10));
  box(zone, Vector3(2, 2, 2), true);
  GameObject& wall = object("wall", Vector3(0, 0, 15));
  box(wall, Vector3(2, 2, 2));
  const Vector3 o(0, 0, 0), d(0, 0, 1);
  EXPECT_EQ(&Physics::raycast(o, d, 50)->object(), &wall);
  EXPECT_EQ(&Physics::raycast(o, d, 50, kAllLayers)->object(), &ignored);
  EXPECT_EQ(&Physics::raycast(o, d, 50, kDefaultRaycastLayers, QueryTriggers::Collide)->object(), &zone);
  EXPECT_EQ(Physics::raycastAll(o, d, 50, kAllLayers, QueryTriggers::Collide).size(), 3u);
  EXPECT_FALSE(Physics::raycast(o, d, 50, 1 << 5));
}

TEST(PhysicsSettings, QueriesHitTriggersWhenTheSettingSaysSo) {
  test::EngineFixture f({"Test"}, R"({"physics": {"queriesHitTriggers": true}})");
  Scene& s = f.emptyScene();
  GameObject& zone = s.createObject("zone");
  zone.transform().setPosition(Vector3(0, 0, 10));
  auto& c = zone.addComponent<BoxCollider>();
  c.isTrigger = true;
  auto hit = Physics::raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), 50);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, &c);
  EXPECT_FALSE(Physics::raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), 50, kDefaultRaycastLayers, QueryTriggers::Ignore));
}

TEST_F(Physics3D, RayOnAChildColliderReportsTheBodysObjectAsHitObject) {
  GameObject& enemy = object("enemy", Vector3(0, 0, 10));
  Rigidbody& r = body(enemy);
  r.setKinematic(true);
  box(enemy, Vector3(1, 1, 1));
  GameObject& arm = object("arm", Vector3(3, 0, 10), &enemy.transform());
  BoxCollider& armBox = box(arm, Vector3(1, 1, 1));
  auto hit = Physics::raycast(Vector3(3, 0, 0), Vector3(0, 0, 1), 50);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, &armBox);
  EXPECT_EQ(hit->rigidbody, &r);
  EXPECT_EQ(&hit->object(), &enemy);
  EXPECT_NEAR(hit->distance, 9.5f, 1e-3f);
}

TEST_F(Physics3D, SweepFromThePreviousPositionFindsAThinBoxAFastBulletCrossedInOneStep) {
  GameObject& plate = object("plate", Vector3(0, 0, 3));
  box(plate, Vector3(4, 4, 0.1f));
  GameObject& bullet = ball("bullet", Vector3(0, 0, 0), 0.05f);
  bullet.setLayer(2);  // as bullets are: the sweep must not find the bullet itself
  bullet.getComponent<Rigidbody>()->addForce(Vector3(0, 0, 2800), ForceMode::Force);  // 56 m/s
  Vector3 previous = bullet.transform().position();
  Vector3 current = previous;
  for (int i = 0; i < 5 && current.z < 3; ++i) {
    previous = current;
    steps(1);
    current = bullet.transform().position();
  }
  ASSERT_GT(current.z, 3.05f + 0.05f) << "the bullet should have passed the plate within a step";
  ASSERT_LT(previous.z, 3 - 0.05f - 0.05f);
  auto hit = Physics::raycast(previous, current - previous, glm::length(current - previous));
  ASSERT_TRUE(hit);
  EXPECT_EQ(&hit->object(), &plate);
  EXPECT_NEAR(hit->point.z, 2.95f, 1e-3f);
}

// ---- events -----------------------------------------------------------------------------

TEST_F(Physics3D, TriggerReportsEnterAndExitToBothSidesAsABodyPassesThrough) {
  GameObject& zone = object("zone", Vector3(0, 0, 5));
  box(zone, Vector3(2, 2, 2), true);
  zone.addComponent<EventLog>();
  GameObject& runner = ball("runner", Vector3(0, 0, 0));
  runner.addComponent<EventLog>();
  runner.getComponent<Rigidbody>()->setVelocity(Vector3(0, 0, 10));
  steps(20);  // 0 → 4 m: enters the zone (front at 4.5 > 4)
  std::vector<std::string> expectEnter{"zone:enter:runner", "runner:enter:zone"};
  EXPECT_EQ(take(), expectEnter);
  steps(20);  // leaves at z > 6.5
  std::vector<std::string> expectExit{"zone:exit:runner", "runner:exit:zone"};
  EXPECT_EQ(take(), expectExit);
}

TEST_F(Physics3D, TriggerWithoutAnyRigidBodyInThePairSendsNothing) {
  GameObject& zone = object("zone", Vector3(0, 0, 0));
  box(zone, Vector3(4, 4, 4), true);
  zone.addComponent<EventLog>();
  box(object("crate", Vector3(0, 0, 0)), Vector3(1, 1, 1));
  box(object("otherZone", Vector3(1, 0, 0)), Vector3(1, 1, 1), true);
  GameObject& lift = object("lift", Vector3(0, 0, 0));  // kinematic counts as a body
  box(lift, Vector3(1, 1, 1));
  body(lift).setKinematic(true);
  steps(3);
  std::vector<std::string> expected{"zone:enter:lift"};
  EXPECT_EQ(take(), expected);
}

TEST_F(Physics3D, DeactivatingOrRemovingAnOverlappingObjectSendsTheOtherSideItsExit) {
  GameObject& zone = object("zone", Vector3(0, 0, 0));
  box(zone, Vector3(10, 10, 10), true);
  zone.addComponent<EventLog>();
  GameObject& a = ball("a", Vector3(0, 0, 0));
  GameObject& b = ball("b", Vector3(2, 0, 0));
  steps(1);
  EXPECT_EQ(take().size(), 2u);
  a.setActive(false);
  std::vector<std::string> afterDeactivate{"zone:exit:a"};
  EXPECT_EQ(take(), afterDeactivate);  // at once, inside the call
  scene->destroy(b);
  steps(1);
  std::vector<std::string> afterRemove{"zone:exit:b"};
  EXPECT_EQ(take(), afterRemove);
  a.setActive(true);
  steps(1);
  std::vector<std::string> afterReactivate{"zone:enter:a"};
  EXPECT_EQ(take(), afterReactivate);
  steps(5);
  EXPECT_TRUE(take().empty());  // staying inside sends nothing more
}

TEST_F(Physics3D, AThrowingTriggerCallbackIsLoggedAndTheNextStillRuns) {
  GameObject& zone = object("zone", Vector3(0, 0, 0));
  box(zone, Vector3(4, 4, 4), true);
  zone.addComponent<EventLog>().throwOnEnter = true;
  zone.addComponent<EventLog>();
  ball("runner", Vector3(0, 0, 0));
  LogCapture log;
  steps(1);
  std::vector<std::string> expected{"zone:enter:runner", "zone:enter:runner"};
  EXPECT_EQ(take(), expected);
  EXPECT_EQ(log.errors(), 1) << log.dump();
  EXPECT_EQ(log.countContaining("OnTriggerEnter"), 1) << log.dump();
  EXPECT_EQ(log.countContaining("boom"), 1) << log.dump();
}

TEST_F(Physics3D, LandingSendsOneCollisionEnterToBothSidesWithTheFirstContact) {
  GameObject& ground = object("ground", Vector3(0, -0.5f, 0));
  box(ground, Vector3(20, 1, 20));
  EventLog& groundLog = ground.addComponent<EventLog>();
  GameObject& b = ball("ball", Vector3(0, 2, 0), 0.5f, true);
  EventLog& ballLog = b.addComponent<EventLog>();
  steps(60);
  EXPECT_THAT(take(), ::testing::UnorderedElementsAre("ball:hit:ground", "ground:hit:ball"));
  EXPECT_EQ(ballLog.collisions, 1);
  EXPECT_NEAR(ballLog.last.contact.normal.y, 1, 1e-3f);
  EXPECT_NEAR(groundLog.last.contact.normal.y, -1, 1e-3f);
  EXPECT_NEAR(ballLog.last.contact.point.y, 0, 0.05f);
  EXPECT_NEAR(ballLog.last.contact.point.x, 0, 1e-3f);
  // Seen from the ball the ground comes up at the speed of impact (about 5.6 m/s after 1.5 m).
  EXPECT_NEAR(ballLog.last.relativeVelocity.y, 5.5f, 0.4f);
  EXPECT_NEAR(groundLog.last.relativeVelocity.y, -5.5f, 0.4f);
  EXPECT_EQ(ballLog.last.rigidbody, nullptr);
  EXPECT_EQ(groundLog.last.rigidbody, b.getComponent<Rigidbody>().get());
  EXPECT_EQ(groundLog.last.collider, b.getComponent<SphereCollider>().get());
}

TEST_F(Physics3D, BodysObjectHearsTheCollisionsOfItsChildColliders) {
  GameObject& ground = object("ground", Vector3(0, -0.5f, 0));
  box(ground, Vector3(20, 1, 20));
  GameObject& car = object("car", Vector3(0, 3, 0));
  body(car, 1, true);
  EventLog& carLog = car.addComponent<EventLog>();
  GameObject& wheel = object("wheel", Vector3(0, 2.5f, 0), &car.transform());
  wheel.addComponent<SphereCollider>().radius = 0.5f;
  wheel.addComponent<EventLog>();
  steps(60);
  std::vector<std::string> expected{"wheel:hit:ground", "car:hit:ground"};
  EXPECT_EQ(take(), expected);
  EXPECT_EQ(carLog.last.collider, ground.getComponent<BoxCollider>().get());
  EXPECT_NEAR(wheel.transform().position().y, 0.5f, 0.05f);
}

TEST_F(Physics3D, ABodyTurnedByItsTransformWhileAtRestSpinsFromAHitAsOnePlacedTurned) {
  // Two beams end-on to a falling ball: one made already turned, one made straight, left to rest
  // and then turned by its transform. Both must spin alike, about the axis their length now lies
  // across, rather than the stood-still one spinning as if still straight.
  const Quaternion turned = glm::angleAxis(glm::radians(90.0f), Vector3(0, 1, 0));
  std::vector<GameObject*> beams;
  for (float x : {-10.0f, 10.0f}) {
    GameObject& beam = object(x < 0 ? "placed" : "turned", Vector3(x, 0, 0));
    if (x < 0) beam.transform().setRotation(turned);
    box(beam, Vector3(4, 0.2f, 0.2f));
    body(beam, 1);
    beams.push_back(&beam);
  }
  steps(5);
  beams[1]->transform().setRotation(turned);
  steps(1);
  for (GameObject* beam : beams) {
    const Vector3 end = beam->transform().transformPoint(Vector3(1.5f, 0, 0));
    ball(beam->name() + "-ball", end + Vector3(0, 1, 0), 0.2f)
        .getComponent<Rigidbody>()->setVelocity(Vector3(0, -5, 0));
  }
  steps(20);
  const Vector3 placed = beams[0]->getComponent<Rigidbody>()->angularVelocity();
  const Vector3 moved = beams[1]->getComponent<Rigidbody>()->angularVelocity();
  ASSERT_GT(glm::length(placed), 1.0f);
  EXPECT_NEAR(glm::length(moved - placed), 0.0f, 0.01f * glm::length(placed)) << glm::length(moved) << " vs "
                                                                                << glm::length(placed);
}

TEST_F(Physics3D, KinematicLampReleasedByACollisionFallsOver) {
  // A dynamic ball rolls into a kinematic post; the post's script would switch it to dynamic.
  GameObject& ground = object("ground", Vector3(0, -0.5f, 0));
  box(ground, Vector3(40, 1, 40));
  GameObject& lamp = object("lamp", Vector3(0, 2, 5));
  box(lamp, Vector3(0.4f, 4, 0.4f));
  Rigidbody& lampBody = body(lamp, 5, true);
  lampBody.setKinematic(true);
  EventLog& lampLog = lamp.addComponent<EventLog>();
  GameObject& b = ball("player", Vector3(0, 1.5f, 0), 0.5f, true);
  b.getComponent<Rigidbody>()->setVelocity(Vector3(0, 0, 8));
  steps(60);
  ASSERT_EQ(lampLog.collisions, 1);  // touching the ground while kinematic sent nothing
  EXPECT_EQ(&lampLog.last.gameObject(), &b);
  lampBody.setKinematic(false);
  b.getComponent<Rigidbody>()->setVelocity(Vector3(0, 0, 8));
  steps(100);
  EXPECT_GT(math::angle(lamp.transform().rotation(), math::kIdentity), 20);
}

TEST_F(Physics3D, ASolidMovedWithoutBeingDynamicMeetsSleepersTriggersAndBulletsOnItsWay) {
  // Each walker, a kinematic body and a bare collider, starts still (long enough to count as
  // standing), then walks through a trigger zone, is caught by a fast ball from behind, and runs
  // into a crate that fell asleep long ago; then it is destroyed in the middle of its move.
  struct Case {
    std::string tag;
    bool withBody;
  };
  const std::vector<Case> cases{{"K", true}, {"B", false}};
  box(object("ground", Vector3(0, -0.5f, 0)), Vector3(200, 1, 200));
  struct Walker {
    GameObject* walker;
    GameObject* crate;
    GameObject* ball;
  };
  std::vector<Walker> walkers;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const float x = 40.0f * static_cast<float>(i);
    GameObject& zone = object("zone" + cases[i].tag, Vector3(x, 1, 4));
    box(zone, Vector3(2, 2, 2), true);
    zone.addComponent<EventLog>();
    GameObject& crate = object("crate" + cases[i].tag, Vector3(x, 0.5f, 10));
    box(crate, Vector3(1, 1, 1));
    body(crate, 1, true);
    crate.addComponent<EventLog>();
    GameObject& walker = object("walker" + cases[i].tag, Vector3(x, 0.5f, 0));
    box(walker, Vector3(1, 1, 1));
    if (cases[i].withBody) body(walker).setKinematic(true);
    walker.addComponent<EventLog>();
    walkers.push_back({&walker, &crate, nullptr});
  }
  steps(200);  // the crates come to rest and sleep
  take();
  for (int k = 1; k <= 110; ++k) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      Walker& w = walkers[i];
      w.walker->transform().setPosition(Vector3(40.0f * static_cast<float>(i), 0.5f, 0.1f * static_cast<float>(k)));
      if (k == 75) {
        w.ball = &ball("ball" + cases[i].tag, Vector3(40.0f * static_cast<float>(i), 0.5f, 5.5f), 0.2f);
        w.ball->getComponent<Rigidbody>()->setVelocity(Vector3(0, 0, 20));
        w.ball->addComponent<EventLog>();
      }
    }
    steps(1);
  }
  const std::vector<std::string> events = take();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].tag);
    const std::string& t = cases[i].tag;
    using ::testing::Contains;
    using ::testing::Not;
    if (cases[i].withBody) {
      EXPECT_THAT(events, Contains("zone" + t + ":enter:walker" + t));
      EXPECT_THAT(events, Contains("zone" + t + ":exit:walker" + t));
    } else {
      EXPECT_THAT(events, Not(Contains("zone" + t + ":enter:walker" + t))) << "no body in the pair";
    }
    EXPECT_THAT(events, Contains("ball" + t + ":hit:walker" + t));
    // A bare collider moved into a sleeping body does not wake it (it counts as static there).
    if (!cases[i].withBody) continue;
    EXPECT_THAT(events, Contains("crate" + t + ":hit:walker" + t));
    EXPECT_GT(walkers[i].crate->transform().position().z, 11) << "the sleeping crate was pushed along";
  }
  for (Walker& w : walkers) scene->destroy(*w.walker);
  steps(2);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const float x = 40.0f * static_cast<float>(i);
    auto hit = Physics::raycast(Vector3(x, 0.5f, 0), Vector3(0, 0, 1), 50, kAllLayers);
    ASSERT_TRUE(hit);
    EXPECT_NE(hit->object().name(), "walker" + cases[i].tag) << "a destroyed walker leaves the broadphase";
  }
}

TEST_F(Physics3D, BodiesAtRestFallAsleepByIslandAndAMovingBodyWakesTheWholeIsland) {
  // A crate alone on the ground, a ball at rest in the air (nothing touches it) and a stack of two
  // crates rest until they sleep. A collider moved without a body counts as static: it passes
  // through a sleeper without pushing it, and pushes an awake body out of its way. Then a
  // kinematic body nudges the bottom crate of the stack, which wakes the top one with it.
  box(object("ground", Vector3(0, -0.5f, 0)), Vector3(200, 1, 200));
  auto crate = [&](const std::string& name, Vector3 at) -> GameObject& {
    GameObject& o = object(name, at);
    box(o, Vector3(1, 1, 1));
    body(o, 1, true);
    return o;
  };
  GameObject& lone = crate("lone", Vector3(0, 0.5f, 0));
  GameObject& floating = ball("floating", Vector3(10, 3, 0));
  GameObject& bottom = crate("bottom", Vector3(20, 0.5f, 0));
  GameObject& top = crate("top", Vector3(20, 1.5f, 0));
  steps(200);
  struct Sweep {
    GameObject* target;
    GameObject* mover;
    float from, to;  // z of the mover, which stands at the target's x and height
  };
  auto bare = [&](GameObject& target, float from) -> GameObject& {
    GameObject& o = object("mover-" + target.name(), target.transform().position() + Vector3(0, 0, from));
    box(o, Vector3(1, 1, 1));
    return o;
  };
  std::vector<Sweep> sweeps{{&lone, &bare(lone, -3), -3, -0.6f}, {&floating, &bare(floating, -3), -3, -0.6f}};
  GameObject& pusher = object("pusher", Vector3(20, 0.5f, -3));
  box(pusher, Vector3(1, 1, 1));
  body(pusher).setKinematic(true);
  const Vector3 loneAt = lone.transform().position(), floatingAt = floating.transform().position();
  const Vector3 topAt = top.transform().position();
  for (int k = 1; k <= 20; ++k) {
    const float t = static_cast<float>(k) / 20;
    for (Sweep& s : sweeps) {
      Vector3 p = s.mover->transform().position();
      p.z = s.from + (s.to - s.from) * t;
      s.mover->transform().setPosition(p);
    }
    pusher.transform().setPosition(Vector3(20, 0.5f, -3 + 2.1f * t));
    steps(1);
  }
  EXPECT_EQ(lone.transform().position(), loneAt) << "asleep: passed through";
  EXPECT_EQ(floating.transform().position(), floatingAt) << "asleep: passed through";
  EXPECT_GT(bottom.transform().position().z, 0.01f) << "nudged by the kinematic body";
  // The top crate, awake with its island, is pushed aside by a collider moved into it.
  GameObject& intoTop = bare(top, 3);
  for (int k = 1; k <= 20; ++k) {
    intoTop.transform().setPosition(topAt + Vector3(0, 0, 3 - 2.4f * static_cast<float>(k) / 20));
    steps(1);
  }
  EXPECT_LT(top.transform().position().z, topAt.z - 0.1f) << "the top crate woke with the bottom one";
}

// ---- scene files ------------------------------------------------------------------------

TEST_F(Physics3D, SceneFilesSetEveryPhysicsFieldByName) {
  Scene& s = f.loadText(R"({"objects": [
    {"name": "crate", "position": [0, 5, 0], "components": [
      {"type": "Rigidbody", "mass": 3, "useGravity": false, "isKinematic": false, "drag": 0.5,
       "angularDrag": 0.2, "freezeRotation": true},
      {"type": "BoxCollider", "size": [1, 2, 3], "center": [0, 1, 0], "isTrigger": false, "walkable": false}]},
    {"name": "pill", "components": [{"type": "CapsuleCollider", "radius": 0.3, "height": 1.8, "direction": 2}]},
    {"name": "orb", "position": [0, 0, 10], "components": [{"type": "SphereCollider", "radius": 2, "isTrigger": true}]}
  ]})");
  auto& r = *s.findObject("crate")->getComponent<Rigidbody>();
  EXPECT_EQ(r.mass, 3);
  EXPECT_FALSE(r.useGravity);
  EXPECT_TRUE(r.freezeRotation);
  EXPECT_EQ(s.findObject("crate")->getComponent<BoxCollider>()->size, Vector3(1, 2, 3));
  EXPECT_EQ(s.findObject("pill")->getComponent<CapsuleCollider>()->direction, 2);
  EXPECT_TRUE(s.findObject("orb")->getComponent<SphereCollider>()->isTrigger);
  f.step(10, kStep);
  EXPECT_NEAR(s.findObject("crate")->transform().position().y, 5, 1e-5f);  // no gravity
  // The box spans y 5..7 (centre offset 1, height 2) and z −1.5..1.5.
  auto hit = Physics::raycast(Vector3(0, 6.5f, -10), Vector3(0, 0, 1), 50);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 8.5f, 1e-3f);
}

TEST_F(Physics3D, SceneWithACapsuleAlongNoAxisIsRefusedNamingTheField) {
  f.writeScene("Test", R"({"objects": [
    {"name": "pill", "components": [{"type": "CapsuleCollider", "direction": 3}]}]})");
  std::string error = f.loadError("Test");
  EXPECT_NE(error.find("direction"), std::string::npos) << error;
  EXPECT_NE(error.find("pill"), std::string::npos) << error;
}

TEST_F(Physics3D, AColliderCannotBeNamedWithoutAShape) {
  f.writeScene("Test", R"({"objects": [{"name": "x", "components": [{"type": "Collider"}]}]})");
  EXPECT_FALSE(f.loadError("Test").empty());
}

}  // namespace

// ---- layers -------------------------------------------------------------------------------

TEST(PhysicsLayers, IgnoredLayerPairsPassThroughEachOtherAndOtherPairsStillCollide) {
  // Two balls fly at each other along x on the given layers; a third ball on layer 0 crosses the
  // second's path from z so it meets a layer-2 ball, which must still collide with it.
  struct Case {
    const char* what;
    int layerA, layerB;
    bool collide;
  } cases[] = {
      {"two bullets on 'Ignore Raycast' (settings.json)", 2, 2, false},
      {"a bullet and a body on the default layer", 2, 0, true},
      {"two bodies on the default layer", 0, 0, true},
      {"a pair named by number in the test's settings", 9, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::EngineFixture f({"Test"},
                          R"({"physics": {"ignoreCollisions": [["Ignore Raycast", "Ignore Raycast"], [8, 9]]}})");
    Scene& s = f.emptyScene();
    Rigidbody& a = flyingBall(s, "a", Vector3(-3, 0, 0), Vector3(5, 0, 0), c.layerA);
    Rigidbody& b = flyingBall(s, "b", Vector3(3, 0, 0), Vector3(-5, 0, 0), c.layerB);
    f.step(60, kStep);
    EXPECT_EQ(a.transform().position().x > 1, !c.collide) << "a at " << a.transform().position().x;
    EXPECT_EQ(b.transform().position().x < -1, !c.collide) << "b at " << b.transform().position().x;
  }
}

TEST(PhysicsLayers, ABulletOnALayerThatIgnoresItselfMeetsMovingSolidsAndBodiesThatLeftTheLayer) {
  // A ball on "Ignore Raycast" (which ignores itself in settings.json) flies at something in its
  // way: a kinematic body moved each step, a collider moved each step without a body, a second
  // ball on "Ignore Raycast" flying the other way that is put on the default layer in flight, or
  // one that fell asleep on "Ignore Raycast" and was then put on the default layer. Each must
  // stop it.
  enum Kind { Kinematic, Bare, LeftTheLayer, SleeperLeftTheLayer };
  for (Kind kind : {Kinematic, Bare, LeftTheLayer, SleeperLeftTheLayer}) {
    SCOPED_TRACE(kind);
    test::EngineFixture f;
    Scene& s = f.emptyScene();
    auto ball = [&](const char* name, Vector3 p, Vector3 v) -> Rigidbody& { return flyingBall(s, name, p, v, 2); };
    Transform* other = nullptr;
    if (kind == LeftTheLayer || kind == SleeperLeftTheLayer) {
      other = &ball("other", Vector3(4, 0, 0), Vector3(kind == LeftTheLayer ? -5.0f : 0.0f, 0, 0)).transform();
    } else {
      GameObject& o = s.createObject("wall");
      o.transform().setPosition(Vector3(4, 0, 0));
      o.addComponent<BoxCollider>().size = Vector3(1, 2, 2);
      if (kind == Kinematic) o.addComponent<Rigidbody>().setKinematic(true);
      other = &o.transform();
    }
    if (kind == SleeperLeftTheLayer) {
      f.step(150, kStep);  // long enough to fall asleep
      other->gameObject().setLayer(0);
    }
    Rigidbody& bullet = ball("bullet", Vector3(-4, 0, 0), Vector3(5, 0, 0));
    for (int k = 1; k <= 100; ++k) {
      if (kind == LeftTheLayer && k == 10) other->gameObject().setLayer(0);
      if (kind == Kinematic || kind == Bare) other->setPosition(Vector3(4 - 0.05f * static_cast<float>(k), 0, 0));
      f.step(1, kStep);
    }
    EXPECT_LT(bullet.transform().position().x, other->position().x - 0.5f) << "the bullet went through";
  }
}

TEST(PhysicsLayers, ABadPairInTheSettingsIsSkippedWithOneWarning) {
  test::EngineFixture f({"Test"}, R"({"physics": {"ignoreCollisions": [["Ignore Raycast", "Nowhere"], [1, 40]]}})");
  LogCapture log;
  Scene& s = f.emptyScene();
  s.createObject("wall").addComponent<BoxCollider>();
  f.step(1, kStep);
  EXPECT_EQ(log.countContaining("'physics.ignoreCollisions' entry 0"), 1) << log.dump();
  EXPECT_EQ(log.countContaining("'physics.ignoreCollisions' entry 1"), 1) << log.dump();
}

TEST_F(Physics3D, RaysThatLeaveOutEveryBodysLayerFindTheSameStaticHitsAsFullRays) {
  // A wall behind a moving body on layer 9 and a static post on layer 0 to one side.
  box(object("wall", Vector3(0, 0, 20)), Vector3(10, 4, 1));
  box(object("post", Vector3(4, 0, 10)), Vector3(1, 4, 1));
  GameObject& mover = ball("mover", Vector3(0, 0, 10), 1.0f);
  mover.setLayer(9);
  mover.getComponent<Rigidbody>()->setVelocity(Vector3(0, 0, 1));
  steps(5);
  const int world = 1 << 0;
  auto full = Physics::raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), 50);
  ASSERT_TRUE(full);
  EXPECT_EQ(&full->object(), &mover) << "a full ray stops at the body";
  auto staticOnly = Physics::raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), 50, world);
  ASSERT_TRUE(staticOnly);
  EXPECT_EQ(staticOnly->object().name(), "wall");
  EXPECT_NEAR(staticOnly->distance, 19.5f, 1e-3f);
  EXPECT_NEAR(staticOnly->normal.z, -1, 1e-4f);
  auto side = Physics::raycast(Vector3(0, 0, 10), Vector3(1, 0, 0), 50, world);
  ASSERT_TRUE(side);
  EXPECT_EQ(side->object().name(), "post") << "the body the ray starts inside is on a left-out layer anyway";
  EXPECT_EQ(Physics::raycastAll(Vector3(0, 0, 0), Vector3(0, 0, 1), 50, world).size(), 1u);
  // A static collider moved by a component is found where it now stands.
  scene->findObject("post")->transform().setPosition(Vector3(6, 0, 10));
  EXPECT_NEAR(Physics::raycast(Vector3(0, 0, 10), Vector3(1, 0, 0), 50, world)->distance, 5.5f, 1e-3f);
  // Once the body moves onto a layer the ray asks for, the ray meets it again (from the next step).
  mover.setLayer(0);
  steps(1);
  EXPECT_EQ(&Physics::raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), 50, world)->object(), &mover);
}

TEST_F(Physics3D, AColliderMovedEveryFrameWithoutABodyIsFoundWhereItStandsByEveryRayThatAsksForItsLayer) {
  box(object("wall", Vector3(0, 0, 20)), Vector3(10, 4, 1));
  GameObject& walker = object("walker", Vector3(0, 0, 5));
  walker.setLayer(9);
  box(walker, Vector3(1, 2, 1));
  const int world = 1 << 0;
  for (int frame = 0; frame < 30; ++frame) {
    SCOPED_TRACE(frame);
    walker.transform().setPosition(Vector3(0, 0, 5 + 0.25f * static_cast<float>(frame)));
    const float front = 4.5f + 0.25f * static_cast<float>(frame);
    for (int mask : {kDefaultRaycastLayers, kAllLayers, 1 << 9}) {
      auto hit = Physics::raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), 50, mask);
      ASSERT_TRUE(hit);
      EXPECT_EQ(&hit->object(), &walker);
      EXPECT_NEAR(hit->distance, front, 1e-3f);
    }
    auto past = Physics::raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), 50, world);
    ASSERT_TRUE(past);
    EXPECT_EQ(past->object().name(), "wall") << "a ray that leaves out its layer goes by";
    if (frame % 10 == 9) steps(1);
  }
  // On layer 2 default rays skip it and rays that ask for every layer still find it.
  walker.setLayer(2);
  steps(1);
  walker.transform().setPosition(Vector3(0, 0, 12));
  EXPECT_EQ(Physics::raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), 50)->object().name(), "wall");
  EXPECT_EQ(&Physics::raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), 50, kAllLayers)->object(), &walker);
  EXPECT_EQ(&Physics::raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), 50, 1 << 2)->object(), &walker);
  walker.setLayer(9);
  steps(1);
  EXPECT_EQ(&Physics::raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), 50)->object(), &walker);
}

// One ray cast by the engine's own walk (the default layers) and by Bullet's (every layer: a far
// body on layer 2 sends those through Bullet's walk). Gives both hits when both name the same
// collider, nothing when both miss, and counts a disagreement in `differ`.
struct BothWays {
  int hits = 0, differ = 0;
  std::optional<std::pair<RaycastHit, RaycastHit>> cast(const Vector3& from, const Vector3& dir) {
    auto mine = Physics::raycast(from, dir, 30);
    auto theirs = Physics::raycast(from, dir, 30, kAllLayers);
    if (mine.has_value() != theirs.has_value() || (mine && mine->collider != theirs->collider)) {
      ++differ;
      return std::nullopt;
    }
    if (!mine) return std::nullopt;
    ++hits;
    return std::make_pair(*mine, *theirs);
  }
};

TEST_F(Physics3D, ABoxOffFromItsBodysOriginIsHitOnItsSurfaceByTheTreesAsByBullet) {
  // Enemies stand on their feet: the box sits above the body's origin (a compound in Bullet), and
  // a body of two boxes says which of them was hit.
  Random rng(5);
  std::vector<GameObject*> bodies;
  for (int i = 0; i < 40; ++i) {
    GameObject& o = object("enemy", Vector3(rng.nextFloat() * 40 - 20, 0, rng.nextFloat() * 40 - 20));
    o.transform().setRotation(math::euler(0, rng.nextFloat() * 360, 0));
    o.setLayer(9);
    box(o, Vector3(1, 2, 1)).center = Vector3(0, 1, 0);
    if (i % 4 == 0) box(object("hat", Vector3(0, 2.5f, 0.3f), &o.transform()), Vector3(0.6f, 0.6f, 0.6f));
    body(o).setKinematic(true);
  }
  ball("far", Vector3(500, 0, 500)).setLayer(2);
  steps(1);
  BothWays rays;
  int offSurface = 0, farApart = 0;
  for (int i = 0; i < 3000; ++i) {
    const Vector3 from(rng.nextFloat() * 50 - 25, rng.nextFloat() * 4, rng.nextFloat() * 50 - 25);
    const Vector3 dir(rng.nextFloat() * 2 - 1, rng.nextFloat() * 0.4f - 0.2f, rng.nextFloat() * 2 - 1);
    const auto both = rays.cast(from, dir);
    if (!both) continue;
    const RaycastHit* mine = &both->first;
    const RaycastHit* theirs = &both->second;
    const Transform& t = mine->collider->transform();
    const auto* c = static_cast<BoxCollider*>(mine->collider);
    const Vector3 local = glm::inverse(t.rotation()) * (mine->point - t.transformPoint(c->center));
    const Vector3 out = glm::abs(local) - c->size * 0.5f;
    if (std::abs(std::max({out.x, out.y, out.z})) > 1e-4f) ++offSurface;
    if (std::abs(mine->distance - theirs->distance) > 0.02f) ++farApart;
  }
  EXPECT_GT(rays.hits, 200);
  EXPECT_LE(farApart, rays.hits / 25) << "Bullet's convex cast may stop a few centimetres short on a grazing ray";
  EXPECT_LE(rays.differ, rays.hits / 25) << "only rays that graze an edge within Bullet's tolerance may differ";
  EXPECT_EQ(offSurface, 0);
}

// How far a hit point lies from its box's surface (0 when on it), in metres.
float surfaceGap(const RaycastHit& h) {
  const Transform& t = h.collider->transform();
  const Vector3 local = glm::inverse(t.rotation()) * (h.point - t.position());
  const Vector3 half = static_cast<BoxCollider*>(h.collider)->size * 0.5f;
  const Vector3 out = glm::abs(local) - half;
  return std::max({out.x, out.y, out.z});
}

TEST_F(Physics3D, TheEnginesOwnRayWalkFindsWhatBulletsFindsWithPointsExactlyOnTheSurface) {
  // Boxes turned every which way; one body on layer 2 far off makes rays that include layer 2 take
  // Bullet's own walk (and its iterative convex cast), while default rays take the engine's trees
  // and exact slab tests. Bullet's points may lie up to about a centimetre off the surface.
  Random rng(99);
  for (int i = 0; i < 60; ++i) {
    GameObject& o = object("box", Vector3(rng.nextFloat() * 40 - 20, rng.nextFloat() * 10, rng.nextFloat() * 40 - 20));
    o.transform().setRotation(
        math::euler(Vector3(rng.nextFloat() * 360, rng.nextFloat() * 360, rng.nextFloat() * 360)));
    box(o, Vector3(0.2f + rng.nextFloat() * 4, 0.2f + rng.nextFloat() * 4, 0.2f + rng.nextFloat() * 4));
  }
  ball("far", Vector3(500, 0, 500)).setLayer(2);
  steps(1);
  BothWays rays;
  int offSurface = 0, farApart = 0;
  for (int i = 0; i < 4000; ++i) {
    const Vector3 from(rng.nextFloat() * 60 - 30, rng.nextFloat() * 14 - 2, rng.nextFloat() * 60 - 30);
    const Vector3 dir(rng.nextFloat() * 2 - 1, rng.nextFloat() * 2 - 1, rng.nextFloat() * 2 - 1);
    const auto both = rays.cast(from, dir);
    if (!both) continue;
    const RaycastHit* mine = &both->first;
    const RaycastHit* theirs = &both->second;
    if (std::abs(surfaceGap(*mine)) > 1e-4f) ++offSurface;
    if (std::abs(surfaceGap(*theirs)) > 0.015f) ++farApart;
  }
  EXPECT_GT(rays.hits, 300);
  EXPECT_LE(rays.differ, rays.hits / 25) << "only rays that graze an edge within Bullet's tolerance may differ";
  EXPECT_EQ(offSurface, 0);
  EXPECT_EQ(farApart, 0) << "both name the same surface";
}

// How far a hit point lies from its sphere's or capsule's surface (0 when on it), in metres.
float roundGap(const RaycastHit& h) {
  const Transform& t = h.collider->transform();
  const Vector3 local = glm::inverse(t.rotation()) * (h.point - t.transformPoint(h.collider->center));
  if (const auto* s = dynamic_cast<const SphereCollider*>(h.collider)) return glm::length(local) - s->radius;
  const auto* c = static_cast<const CapsuleCollider*>(h.collider);
  Vector3 nearest(0, 0, 0);
  const float half = std::max(0.0f, c->height * 0.5f - c->radius);
  nearest[c->direction] = std::clamp(local[c->direction], -half, half);
  return glm::length(local - nearest) - c->radius;
}

TEST_F(Physics3D, BodiesMovedAddedAndRemovedBetweenRaysAreFoundWhereTheyStandAsBulletFindsThem) {
  // Kinematic spheres and capsules (along each axis, some off their origin, turned every which way)
  // and a few boxes, most of them moved between rays, some between steps, some taken out and put
  // back; default rays walk the engine's body tree and its closed-form tests, rays that include
  // layer 2 (a ball far off) Bullet's own walk and convex casts.
  Random rng(31);
  std::vector<GameObject*> movers;
  auto somewhere = [&] { return Vector3(rng.nextFloat() * 40 - 20, rng.nextFloat() * 2, rng.nextFloat() * 40 - 20); };
  for (int i = 0; i < 90; ++i) {
    GameObject& o = object("mover", somewhere());
    o.transform().setRotation(
        math::euler(Vector3(rng.nextFloat() * 360, rng.nextFloat() * 360, rng.nextFloat() * 360)));
    o.setLayer(9);
    if (i % 5 == 0) {
      o.addComponent<SphereCollider>().radius = 0.3f + rng.nextFloat();
    } else if (i % 9 == 1) {
      box(o, Vector3(1, 2, 1));
    } else {
      auto& c = o.addComponent<CapsuleCollider>();
      c.radius = 0.3f + 0.4f * rng.nextFloat();
      c.height = 1 + 2 * rng.nextFloat();
      c.direction = i % 3;
      if (i % 2) c.center = Vector3(0, 1, 0);
    }
    body(o).setKinematic(true);
    movers.push_back(&o);
  }
  ball("far", Vector3(500, 0, 500)).setLayer(2);
  steps(1);
  BothWays rays;
  int farApart = 0, offSurface = 0;
  for (int round = 0; round < 16; ++round) {
    SCOPED_TRACE(round);
    if (round % 4 == 3)
      for (int i = round; i < 90; i += 7) movers[static_cast<std::size_t>(i)]->setActive(round % 8 != 3);
    for (int ray = 0; ray < 150; ++ray) {
      if (ray % 3 == 0) {
        GameObject& o = *movers[static_cast<std::size_t>(rng.nextFloat() * 89.99f)];
        o.transform().setPosition(ray % 2 ? somewhere() : o.transform().position() + Vector3(0.3f, 0, -0.2f));
      }
      const Vector3 from = somewhere() + Vector3(0, rng.nextFloat() * 2 - 0.5f, 0);
      const Vector3 dir(rng.nextFloat() * 2 - 1, rng.nextFloat() * 0.6f - 0.3f, rng.nextFloat() * 2 - 1);
      const auto both = rays.cast(from, dir);
      if (!both) continue;
      const RaycastHit* mine = &both->first;
      const RaycastHit* theirs = &both->second;
      if (std::abs(mine->distance - theirs->distance) > 0.02f) ++farApart;
      const float gap = dynamic_cast<BoxCollider*>(mine->collider) ? surfaceGap(*mine) : roundGap(*mine);
      if (std::abs(gap) > 3e-4f) ++offSurface;  // float rounding at up to 30 m
    }
    if (round % 2) steps(1);
  }
  EXPECT_GT(rays.hits, 300);
  EXPECT_LE(rays.differ, rays.hits / 25) << "only rays that graze a surface within Bullet's tolerance may differ";
  EXPECT_LE(farApart, rays.hits / 25) << "Bullet's convex cast may stop a few centimetres short on a grazing ray";
  EXPECT_EQ(offSurface, 0);
}

TEST_F(Physics3D, AKeptCopyOfABulletFliesAndHitsExactlyAsItsFirstFreshCopyDid) {
  // The scene hands a removed copy of a template out again, and the physics keeps the copy's
  // records: the second copy must start as the first one did, whatever the first went through
  // (a wall contact still open, a new layer, gravity and drag switched on, then at rest on the
  // ground).
  f.writeTemplate("Shot", R"({"name": "Shot", "components": [
    {"type": "Rigidbody", "mass": 1, "useGravity": false}, {"type": "SphereCollider", "radius": 0.25},
    {"type": "PhysicsTestEventLog"}]})");
  box(object("ground", Vector3(0, -0.5f, 0)), Vector3(20, 1, 20));
  box(object("wall", Vector3(0, 2, 5)), Vector3(10, 4, 1));
  std::string error;
  TemplateRef shot = f.engine().assets().loadTemplate("Shot", &error);
  ASSERT_TRUE(shot) << error;
  struct Flight {
    std::vector<Vector3> path;
    std::vector<std::string> events;
    Vector3 startVelocity;
    int layer;
  };
  auto fly = [&](GameObject& g) {
    Flight out;
    Rigidbody& r = *g.getComponent<Rigidbody>();
    out.startVelocity = r.velocity();
    out.layer = g.layer();
    r.setVelocity(Vector3(0, 0, 8));
    for (int i = 0; i < 50; ++i) {
      steps(1);
      out.path.push_back(g.transform().position());
    }
    out.events = take();
    return out;
  };
  take();
  GameObject& first = scene->instantiate(shot, Vector3(0, 1, 0), math::kIdentity);
  const Flight fresh = fly(first);
  ASSERT_FALSE(fresh.events.empty()) << "it reached the wall";
  first.setLayer(9);
  first.getComponent<Rigidbody>()->setUseGravity(true);
  first.getComponent<Rigidbody>()->setDrag(5);
  steps(250);  // down on the ground and gone to sleep there
  EXPECT_LT(glm::length(first.getComponent<Rigidbody>()->velocity()), 1e-3f);
  scene->destroy(first);
  steps(1);
  ASSERT_EQ(scene->pooledCopies(shot), 1u);
  take();
  GameObject& second = scene->instantiate(shot, Vector3(0, 1, 0), math::kIdentity);
  EXPECT_EQ(scene->pooledCopies(shot), 0u) << "the kept copy was taken";
  const Flight kept = fly(second);
  EXPECT_EQ(kept.layer, fresh.layer);
  EXPECT_EQ(kept.startVelocity, Vector3(0, 0, 0));
  EXPECT_EQ(kept.events, fresh.events) << "the same contacts, announced again";
  ASSERT_EQ(kept.path.size(), fresh.path.size());
  for (std::size_t i = 0; i < fresh.path.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kept.path[i], fresh.path[i]);
  }
  EXPECT_LT(kept.path.back().y, 1.01f) << "gravity stays off as the template says";
}

TEST(PhysicsDeterminism, TheSameSceneAndSeedGiveTheSameRunOfBulletsSweepsAndMovingBodies) {
  // Bullets (layer 2, no gravity) fly through a field of boxes and kinematic capsules that move
  // every frame; each frame every bullet sweeps its path. Two runs must match to the bit.
  auto run = [](std::vector<Vector3>& poses, int& hits) {
    test::EngineFixture f;
    Scene& s = f.emptyScene();
    s.createObject("ground").addComponent<BoxCollider>().size = Vector3(100, 1, 100);
    s.findObject("ground")->transform().setPosition(Vector3(0, -0.5f, 0));
    Random rng(5);
    for (int i = 0; i < 20; ++i) {
      GameObject& o = s.createObject("box");
      o.transform().setPosition(Vector3(rng.nextFloat() * 40 - 20, 1, rng.nextFloat() * 40 - 20));
      o.addComponent<BoxCollider>().size = Vector3(2, 2, 2);
    }
    std::vector<Transform*> movers;
    for (int i = 0; i < 10; ++i) {
      GameObject& o = s.createObject("mover");
      o.setLayer(9);
      o.transform().setPosition(Vector3(rng.nextFloat() * 40 - 20, 1, rng.nextFloat() * 40 - 20));
      o.addComponent<CapsuleCollider>();
      o.addComponent<Rigidbody>().setKinematic(true);
      movers.push_back(&o.transform());
    }
    std::vector<Rigidbody*> bullets;
    std::vector<Vector3> previous;
    for (int i = 0; i < 60; ++i) {
      GameObject& o = s.createObject("bullet");
      o.setLayer(2);
      const Vector3 p(rng.nextFloat() * 40 - 20, 0.5f + rng.nextFloat(), rng.nextFloat() * 40 - 20);
      o.transform().setPosition(p);
      o.addComponent<SphereCollider>().radius = 0.1f;
      auto& r = o.addComponent<Rigidbody>();
      r.mass = 0.01f;
      r.setUseGravity(false);
      const float a = rng.nextFloat() * 6.2831853f;
      r.setVelocity(Vector3(std::cos(a), 0, std::sin(a)) * 40.0f);
      bullets.push_back(&r);
      previous.push_back(p);
    }
    for (int frame = 0; frame < 120; ++frame) {
      for (std::size_t i = 0; i < movers.size(); ++i)
        movers[i]->setPosition(movers[i]->position() + Vector3(std::sin(frame * 0.1f + i), 0, 0) * 0.2f);
      for (std::size_t i = 0; i < bullets.size(); ++i) {
        const Vector3 now = bullets[i]->transform().position();
        hits += Physics::raycast(previous[i], now - previous[i], glm::length(now - previous[i])).has_value();
        previous[i] = now;
      }
      f.step(1, kStep);
    }
    for (Rigidbody* b : bullets) poses.push_back(b->transform().position());
  };
  std::vector<Vector3> first, second;
  int hitsFirst = 0, hitsSecond = 0;
  run(first, hitsFirst);
  run(second, hitsSecond);
  EXPECT_GT(hitsFirst, 10);
  EXPECT_EQ(hitsFirst, hitsSecond);
  EXPECT_EQ(first, second);
}

namespace {

struct BulletContact {
  bool found = false;  // touching or sunk in
  Vector3 point{0, 0, 0}, normal{0, 0, 0};  // midpoint of the two surface points; from the box toward the sphere
  float distance = 0;                       // negative when sunk in
};

// Bullet's own answer for a sphere against a box: its general convex test on a world of its own
// (default configuration), with the box's margin as the engine builds it.
BulletContact bulletSphereBox(const Vector3& centre, float radius, const Vector3& boxCentre, const Quaternion& boxTurn,
                              const Vector3& size) {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &config);
  btSphereShape sphereShape(radius);
  const btVector3 half(size.x / 2, size.y / 2, size.z / 2);
  btBoxShape boxShape(half);
  boxShape.setMargin(std::min(0.04f, 0.2f * std::min({half.x(), half.y(), half.z()})));
  btCollisionObject sphere, box;
  sphere.setCollisionShape(&sphereShape);
  sphere.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(centre.x, centre.y, centre.z)));
  box.setCollisionShape(&boxShape);
  box.setWorldTransform(btTransform(btQuaternion(boxTurn.x, boxTurn.y, boxTurn.z, boxTurn.w),
                                    btVector3(boxCentre.x, boxCentre.y, boxCentre.z)));
  struct Result : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* sphere = nullptr;
    BulletContact out;
    btScalar deepest = BT_LARGE_FLOAT;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
      if (cp.getDistance() > 0 || cp.getDistance() >= deepest) return 0;
      deepest = cp.getDistance();
      const btVector3 mid = (cp.getPositionWorldOnA() + cp.getPositionWorldOnB()) * 0.5f;
      // The normal points toward the first object; turn it to point toward the sphere.
      const btVector3 n = a->getCollisionObject() == sphere ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
      out = {true, Vector3(mid.x(), mid.y(), mid.z()), Vector3(n.x(), n.y(), n.z()), cp.getDistance()};
      return 0;
    }
  } result;
  result.sphere = &sphere;
  world.contactPairTest(&sphere, &box, result);
  return result.out;
}

}  // namespace

TEST_F(Physics3D, ASphereTouchingABoxGetsTheContactBulletsOwnConvexTestGives) {
  // Spheres of every size against boxes turned every which way: resting on a face, on an edge or
  // a corner, sunk a little, or with the centre inside the box. The engine's first-contact event
  // (one step of the real loop) against Bullet's general test on the same shapes.
  Random rng(31);
  struct Case {
    Vector3 centre, boxCentre, size;
    Quaternion turn;
    float radius;
    EventLog* log;
  };
  std::vector<Case> cases;
  for (int i = 0; i < 240; ++i) {
    Case c;
    c.boxCentre = Vector3(static_cast<float>(i % 16) * 20, 0, static_cast<float>(i / 16) * 20);
    c.size = Vector3(0.2f + rng.nextFloat() * 4, 0.2f + rng.nextFloat() * 4, 0.2f + rng.nextFloat() * 4);
    c.turn = math::euler(Vector3(rng.nextFloat() * 360, rng.nextFloat() * 360, rng.nextFloat() * 360));
    c.radius = 0.05f + rng.nextFloat() * 1.0f;
    // A point on, in or near the box, then pushed out along a random direction.
    const Vector3 inBox = (Vector3(rng.nextFloat(), rng.nextFloat(), rng.nextFloat()) * 2.0f - 1.0f) * c.size * 0.6f;
    Vector3 dir(rng.nextFloat() * 2 - 1, rng.nextFloat() * 2 - 1, rng.nextFloat() * 2 - 1);
    dir = glm::length(dir) > 1e-3f ? glm::normalize(dir) : Vector3(0, 1, 0);
    const float push = i % 4 == 0 ? 0.0f : c.radius * (0.6f + 0.4f * rng.nextFloat());
    c.centre = c.boxCentre + c.turn * inBox + dir * push;
    GameObject& s = ball("sphere" + std::to_string(i), c.centre, c.radius);
    c.log = &s.addComponent<EventLog>();
    cases.push_back(c);
  }
  // Bullet orders a pair by which of the two came first: half the boxes come after their spheres.
  auto makeBox = [&](const Case& c, std::size_t i) {
    GameObject& b = object("box" + std::to_string(i), c.boxCentre);
    b.transform().setRotation(c.turn);
    box(b, c.size);
  };
  for (std::size_t i = 0; i < cases.size(); i += 2) makeBox(cases[i], i);
  steps(1);
  for (std::size_t i = 1; i < cases.size(); i += 2) makeBox(cases[i], i);
  steps(1);
  int touching = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const BulletContact theirs = bulletSphereBox(c.centre, c.radius, c.boxCentre, c.turn, c.size);
    SCOPED_TRACE(i);
    // A sphere just clear of the box may still touch it within the contact margin.
    if (!theirs.found) continue;
    ASSERT_GT(c.log->collisions, 0) << "sunk in " << -theirs.distance;
    ++touching;
    const ContactPoint& mine = c.log->last.contact;
    // The engine's sphere heard the box: its normal points from the box toward the sphere.
    EXPECT_NEAR(glm::dot(mine.normal, theirs.normal), 1, 1e-4f);
    // With the centre inside the box Bullet's search (EPA) finds the way out, but its witness
    // points are only good to a few centimetres; outside, both are exact.
    const Vector3 local = glm::inverse(c.turn) * (c.centre - c.boxCentre);
    const Vector3 out = glm::abs(local) - c.size * 0.5f;
    const bool inside = std::max({out.x, out.y, out.z}) < 0;
    EXPECT_LT(glm::length(mine.point - theirs.point), inside ? 0.05f : 1e-3f) << "centre inside the box: " << inside;
  }
  EXPECT_GT(touching, 100);
}

// A ray split in parts: the world without its bodies, with some bodies put back, some bodies
// alone, or some bodies unless the world or others come first. Each part must be exactly what the
// full ray sees of it (the same collider, the same distance to the bit), whether the engine's trees
// answer (default layers) or Bullet's walk (every layer, with a ball on layer 2), among kinematic
// bodies, a body trigger and colliders moved by hand between the bodies.
TEST_F(Physics3D, TheWorldWithoutBodiesAndBodiesAloneAreExactlyTheirPartsOfTheFullRay) {
  Random rng(7);
  auto somewhere = [&] { return Vector3(rng.nextFloat() * 40 - 20, rng.nextFloat() * 2, rng.nextFloat() * 40 - 20); };
  box(object("ground", Vector3(0, -0.5f, 0)), Vector3(60, 1, 60));
  for (int i = 0; i < 6; ++i) box(object("pillar", somewhere()), Vector3(1, 4, 1));
  std::vector<Rigidbody*> bodies, some, others;
  for (int i = 0; i < 60; ++i) {
    GameObject& o = object("body", somewhere());
    if (i % 4 == 0) {
      box(o, Vector3(1, 2, 1));
    } else {
      auto& c = o.addComponent<CapsuleCollider>();
      c.radius = 0.4f;
      c.height = 2;
      if (i % 2) c.center = Vector3(0, 1, 0);
    }
    if (i == 5) box(o, Vector3(3, 3, 3), true);  // a body's trigger, for rays that hit triggers
    bodies.push_back(&body(o));
    bodies.back()->setKinematic(true);
    if (i % 2) some.push_back(bodies.back());
    else others.push_back(bodies.back());
  }
  // Enough of them that the body tree is built anew with them among its nodes.
  std::vector<GameObject*> byHand;
  for (int i = 0; i < 45; ++i) {
    byHand.push_back(&object("by hand", somewhere()));
    box(*byHand.back(), Vector3(0.6f, 2, 0.3f));
  }
  ball("far", Vector3(500, 0, 500)).setLayer(2);
  steps(1);
  auto first = [](const std::vector<RaycastHit>& all, auto wanted) -> std::optional<RaycastHit> {
    for (const RaycastHit& h : all)
      if (wanted(h)) return h;
    return std::nullopt;
  };
  auto in = [](const std::vector<Rigidbody*>& list, const Rigidbody* r) {
    return std::find(list.begin(), list.end(), r) != list.end();
  };
  int differ = 0, hits = 0;
  auto same = [&](const std::optional<RaycastHit>& got, const std::optional<RaycastHit>& want) {
    if (got.has_value() != want.has_value() || (got && (got->collider != want->collider || got->distance != want->distance)))
      ++differ;
    hits += want.has_value();
  };
  for (int frame = 0; frame < 12; ++frame) {
    for (GameObject* o : byHand) o->transform().setPosition(o->transform().position() + Vector3(0.2f, 0, -0.1f));
    if (frame % 3 == 2) bodies[static_cast<std::size_t>(frame)]->transform().setPosition(somewhere());
    // The static world changes now and then too: its tree is built again.
    if (frame % 4 == 1) box(object("new pillar", somewhere()), Vector3(1, 3, 1));
    for (int ray = 0; ray < 40; ++ray) {
      const Vector3 from = somewhere() + Vector3(0, 0.5f, 0);
      const Vector3 dir(rng.nextFloat() * 2 - 1, rng.nextFloat() * 0.4f - 0.3f, rng.nextFloat() * 2 - 1);
      for (int mask : {kDefaultRaycastLayers, kAllLayers}) {
        for (QueryTriggers t : {QueryTriggers::UseGlobal, QueryTriggers::Collide}) {
          const auto all = Physics::raycastAll(from, dir, 30, mask, t);
          same(Physics::raycastWithoutBodies(from, dir, 30, mask, t),
               first(all, [](const RaycastHit& h) { return !h.rigidbody; }));
          same(Physics::raycastWithoutBodies(from, dir, 30, mask, t, some),
               first(all, [&](const RaycastHit& h) { return !h.rigidbody || in(some, h.rigidbody); }));
          const auto onSome = first(all, [&](const RaycastHit& h) { return h.rigidbody && in(some, h.rigidbody); });
          same(Physics::raycastBodies(some, from, dir, 30, mask, t), onSome);
          // Every body tested on its own, without the tree: what the tree's walk finds among them.
          same(Physics::raycastBodies(bodies, from, dir, 30, mask, t),
               first(all, [](const RaycastHit& h) { return h.rigidbody != nullptr; }));
          // The hit on them when nothing of the world without bodies or of `others` lies as far as it
          // and its slack.
          std::optional<RaycastHit> unblocked = onSome;
          if (onSome)
            if (auto before = first(all, [&](const RaycastHit& h) { return !h.rigidbody || in(others, h.rigidbody); });
                before && before->distance < onSome->distance * 1.01f + 0.01f)
              unblocked.reset();
          same(Physics::raycastBodiesUnblocked(some, others, from, dir, 30, 0.01f, mask, t), unblocked);
          const auto full = Physics::raycast(from, dir, 30, mask, t);
          same(full, all.empty() ? std::nullopt : std::optional<RaycastHit>(all.front()));
          if (full && full->rigidbody) {
            Rigidbody* only[] = {full->rigidbody};
            same(Physics::raycastBodies(only, from, dir, 30, mask, t), full);
          }
        }
      }
    }
    steps(1);
  }
  EXPECT_GT(hits, 1500);
  EXPECT_EQ(differ, 0);
}

TEST_F(Physics3D, ABodyARayCannotReachIsDroppedByLayerTriggerOrDistance) {
  GameObject& near = ball("near", Vector3(0, 0, 5));
  GameObject& onTwo = ball("on two", Vector3(0, 0, 6));
  onTwo.setLayer(2);
  GameObject& far = ball("far", Vector3(0, 0, 80));
  GameObject& sensor = object("sensor", Vector3(0, 0, 7));
  box(sensor, Vector3(1, 1, 1), true);
  body(sensor);
  // Round the origin, as a player's body is round its eye: a ray from there never hits it, unless
  // another of its colliders lies clear of the origin.
  GameObject& around = ball("around", Vector3(0, 0, 0), 1);
  GameObject& aroundAndAhead = ball("around and ahead", Vector3(0, 0, 0), 1);
  box(aroundAndAhead, Vector3(1, 1, 1)).center = Vector3(0, 0, 3);
  steps(1);
  const Vector3 o(0, 0, 0);
  auto can = [&](GameObject& g, float reach, int mask = kDefaultRaycastLayers, QueryTriggers t = QueryTriggers::UseGlobal) {
    return Physics::raycastCanHit(*g.getComponent<Rigidbody>(), o, reach, mask, t);
  };
  EXPECT_TRUE(can(near, 5));
  EXPECT_FALSE(can(near, 4)) << "its bounds begin 4.5 m away";
  EXPECT_FALSE(can(onTwo, 50));
  EXPECT_TRUE(can(onTwo, 50, kAllLayers));
  EXPECT_FALSE(can(far, 50));
  EXPECT_TRUE(can(far, 100));
  EXPECT_FALSE(can(sensor, 50)) << "a trigger alone, for rays that leave triggers out";
  EXPECT_TRUE(can(sensor, 50, kDefaultRaycastLayers, QueryTriggers::Collide));
  EXPECT_FALSE(can(around, 50)) << "its only collider holds the origin";
  EXPECT_TRUE(can(aroundAndAhead, 50));
  EXPECT_TRUE(Physics::raycastAll(o, Vector3(0, 0, 1), 50).size() >= 2) << "the ones it keeps are hit";
  near.getComponent<Rigidbody>()->setEnabled(false);
  EXPECT_FALSE(can(near, 50));
}
