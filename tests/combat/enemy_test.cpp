#include <gtest/gtest.h>

#include <vector>

#include "combat/CombatFixture.h"
#include "forms/ControlSwitchScript.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Collider.h"
#include "platform/present/Animator.h"
#include "platform/present/AudioLog.h"

namespace tri::test {
namespace {

using ChasingEnemy = CombatTest;
using EnemyGun = CombatTest;

// Game-clock times of the shots of guns under `enemyName`.
std::vector<double> shotTimes(const std::string& enemyName) {
  std::vector<double> out;
  for (const auto& e : AudioLog::entries())
    if (e.clipName == "gun_enemy" && e.objectPath.rfind(enemyName + "/", 0) == 0) out.push_back(e.time);
  return out;
}

GameObject& spawn(CombatTest& t, const char* kind, const Vector3& at, float yaw, bool chase, bool gun) {
  GameObject& e = t.f.scene().instantiate(bulletTemplate(t.f, kind), at, math::euler(0, yaw, 0));
  e.setName("Test" + std::string(kind));
  e.getComponent<policeChaseTargetScript>()->setEnabled(chase);
  e.getComponentInChildren<gunHandlerScriptEnemys>()->setEnabled(gun);
  return e;
}

TEST_F(ChasingEnemy, AWalkingRobotStandsWalksOrRunsByDistance) {
  struct Case {
    float distance, speed;
    const char* on;  // the one animation parameter set; null: none changed
  } cases[] = {{5, 0, "Idle"}, {12, 3, "Walk"}, {15, 3, "Walk"}, {20, 10, "Run"}, {10, 7, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE("at " + std::to_string(c.distance));
    freshRun();
    loadGameplay();
    f.stepSeconds(0.5f);
    const Vector3 player = object("Player/RoboPlayer").transform().position();
    GameObject& e = spawn(*this, "EnemyRobot", player + Vector3(0, 0, c.distance), 180, true, false);
    NavMeshAgent& nav = *e.getComponent<NavMeshAgent>();
    nav.speed = 7;
    Animator& anim = *e.getComponent<Animator>();
    anim.setBool("Idle", false);
    f.step();
    EXPECT_FLOAT_EQ(nav.speed, c.speed);
    for (const char* p : {"Idle", "Walk", "Run"}) EXPECT_EQ(anim.getBool(p), c.on && std::string(c.on) == p) << p;
    EXPECT_NEAR(nav.destination().z, player.z, 0.6f) << "heading for the player";
  }
}

TEST_F(ChasingEnemy, AVehicleCreepsOffTheMarkAndTakesItsSpeedOnceUnderWayWithALongPathAhead) {
  loadGameplay();
  f.stepSeconds(0.5f);
  GameObject& e = spawn(*this, "EnemyVehicle", {0, 0, 70}, 180, true, false);
  NavMeshAgent& nav = *e.getComponent<NavMeshAgent>();
  nav.speed = 1;
  f.step();
  EXPECT_FLOAT_EQ(nav.speed, 5) << "at rest";
  bool fast = false;
  for (int i = 0; i < 180 && !fast; ++i) {
    f.step();
    fast = nav.speed == 10;
  }
  EXPECT_TRUE(fast) << "under way with more than 20 units of path left";
  EXPECT_GT(glm::dot(nav.velocity(), nav.velocity()), 20);
}

TEST_F(EnemyGun, ItTurnsAndFiresOnlyWithinFiftyUnitsWhileItsMuzzleRayMeetsThePlayer) {
  struct Case {
    float distance;
    bool fires;
  } cases[] = {{49, true}, {50, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("at " + std::to_string(c.distance));
    freshRun();
    loadGameplay();
    f.stepSeconds(0.5f);
    const Vector3 player = object("Player/RoboPlayer").transform().position();
    // On the floor, facing away from the player so that a turn shows in the barrel; the gun
    // measures from its own position, 1.3 above the enemy's feet.
    const float rise = 1.3f - player.y;
    GameObject& e =
        spawn(*this, "EnemyRobot", player + Vector3(0, -player.y, std::sqrt(c.distance * c.distance - rise * rise)), 0,
              false, true);
    Transform& gun = e.transform().find("Gun")->gameObject().transform();
    const Quaternion before = gun.getChild(0).localRotation();
    f.step();
    ASSERT_NEAR(glm::distance(gun.position(), player), c.distance, 1e-3f);
    f.stepSeconds(0.3f);
    EXPECT_EQ(shotTimes("TestEnemyRobot").size(), c.fires ? 1u : 0u);
    EXPECT_EQ(math::angle(gun.getChild(0).localRotation(), before) > 90, c.fires);
  }
}

TEST_F(EnemyGun, ShotsComeOneSecondApartAndStopOnceTheMissionHasItsOutcome) {
  loadGameplay();
  f.stepSeconds(0.5f);
  spawn(*this, "EnemyRobot", {0, 0, 20}, 180, false, true);
  f.stepSeconds(3.2f, 0.05f);
  const auto times = shotTimes("TestEnemyRobot");
  ASSERT_EQ(times.size(), 4u);
  for (std::size_t i = 1; i < times.size(); ++i) EXPECT_NEAR(times[i] - times[i - 1], 1.0, 0.051);

  GameplayScriptNew::isGameComplete = true;
  f.stepSeconds(3);
  EXPECT_EQ(shotTimes("TestEnemyRobot").size(), 4u);
}

TEST_F(EnemyGun, AMuzzleRayBlockedByAWallKeepsTheGunTurningButSilent) {
  loadGameplay();
  f.stepSeconds(0.5f);
  GameObject& wall = f.scene().createObject("Wall");
  wall.transform().setPosition({0, 1.5f, 10});
  wall.addComponent<BoxCollider>().size = Vector3(6, 3, 0.3f);
  GameObject& e = spawn(*this, "EnemyRobot", {0, 0, 20}, 0, false, true);
  Transform& barrel = e.transform().find("Gun")->getChild(0);
  f.stepSeconds(1);
  EXPECT_TRUE(shotTimes("TestEnemyRobot").empty());
  EXPECT_NEAR(barrel.localEulerAngles().y, 180, 1) << "turned to the player behind the wall";
}

TEST_F(ChasingEnemy, CallFireStopsEveryGunAndCountsTheEnemyDestroyed) {
  loadGameplay();
  f.step();
  gameplay().EnemyActive();
  f.step();
  call("Enemies/Mission1/Enemy1", "policeChaseTargetScript", "CallFire");
  EXPECT_FALSE(f.scene().findFirst<ControlSwitchScript>()->PlayerActive);
  EXPECT_FALSE(active("Enemies/Mission1/Enemy1"));
  EXPECT_EQ(GameplayScriptNew::chkpoint, 1);
  AudioLog::clear();
  f.stepSeconds(2);
  EXPECT_EQ(AudioLog::count("gun_enemy"), 0);
  EXPECT_EQ(log.errors(), 0) << log.dump();
}

}  // namespace
}  // namespace tri::test
