#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "combat/CombatFixture.h"
#include "combat/TargetScriptPlayer.h"
#include "forms/ControlSwitchScript.h"
#include "forms/MoveCarScript.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/present/Animator.h"
#include "platform/present/AudioLog.h"
#include "platform/present/ParticleLog.h"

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

// The objective dialog gone as its OK leaves it, without waking the mission's own enemies.
void objectiveClosed(CombatTest& t) { t.call("Canvas/ObjectiveDialog", "ObjectiveDialogScriptNew", "HideObjectiveDialog"); }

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

// Far off, the chase follows the player in steps of a fiftieth of the distance: a player creeping
// a little each frame is still followed (the creep adds up), and a jump is followed at once.
TEST_F(ChasingEnemy, TheDestinationFollowsThePlayerWithinAFiftiethOfTheDistance) {
  loadGameplay();
  f.stepSeconds(0.5f);
  Transform& player = object("Player/RoboPlayer").transform();
  GameObject& e = spawn(*this, "EnemyVehicle", player.position() + Vector3(0, 0, 50), 180, true, false);
  NavMeshAgent& nav = *e.getComponent<NavMeshAgent>();
  e.getComponent<policeChaseTargetScript>()->speed = 0;
  nav.setStopped(true);
  f.step();
  const Vector3 start = player.position();
  bool moved = false;
  for (int i = 1; i <= 60; ++i) {
    player.setPosition(start + Vector3(0.05f * i, 0, 0));
    f.step();
    const float lag = glm::distance(nav.destination(), player.position());
    const float allowed = 0.02f * glm::distance(e.transform().position(), player.position()) + 0.6f;
    ASSERT_LE(lag, allowed) << "frame " << i;
    moved = moved || nav.destination().x > start.x + 0.5f;
  }
  EXPECT_TRUE(moved) << "a creep of 5 cm a frame is followed once it adds up";
  player.setPosition(start + Vector3(-6, 0, 0));
  f.step();
  EXPECT_NEAR(nav.destination().x, start.x - 6, 0.6f) << "a jump is followed the next frame";
}

// A standing robot keeps its upper part on the player: the player going round it, creeping a
// centimetre a frame, or the robot itself turned all leave it facing the player.
TEST_F(ChasingEnemy, AStandingRobotKeepsFacingThePlayerAsThePlayerGoesRoundIt) {
  loadGameplay();
  f.stepSeconds(0.5f);
  Transform& player = object("Player/RoboPlayer").transform();
  const Vector3 centre = player.position() + Vector3(0, 0, 7);
  GameObject& e = spawn(*this, "EnemyRobot", centre, 180, true, false);
  e.getComponent<NavMeshAgent>()->setStopped(true);
  Transform& part = e.getComponent<policeChaseTargetScript>()->ObjectOfRotation->transform();
  auto facing = [&] {
    const Vector3 to = player.position() - part.position();
    return glm::dot(part.forward(), to / glm::length(to));
  };
  f.step();
  ASSERT_GT(facing(), 0.9995f);
  for (int i = 1; i <= 12; ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    const float a = 3.14159265f * static_cast<float>(i) / 6.0f;
    player.setPosition(centre + Vector3(7 * std::sin(a), player.position().y - centre.y, -7 * std::cos(a)));
    f.step();
    EXPECT_GT(facing(), 0.9995f) << "the player moved round it";
    f.step(2);
    EXPECT_GT(facing(), 0.9995f) << "nothing moved";
    if (i % 4 == 0) {
      // Turned about its part, which stays where it is.
      const Vector3 at = part.position();
      e.transform().setRotation(e.transform().rotation() * math::euler(0, 40, 0));
      e.transform().setPosition(e.transform().position() + at - part.position());
      f.step();
      EXPECT_GT(facing(), 0.9995f) << "the robot itself was turned";
    }
  }
  float worst = 1;
  for (int i = 0; i < 90; ++i) {
    player.setPosition(player.position() + Vector3(0.01f, 0, 0));
    f.step();
    worst = std::min(worst, facing());
  }
  EXPECT_GT(worst, 0.99998f) << "within half a degree all the way";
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
    objectiveClosed(*this);
    f.stepSeconds(0.5f);
    const Vector3 player = object("Player/RoboPlayer").transform().position();
    // On the floor, facing away from the player so that a turn shows in the barrel; the gun
    // measures from its own position, 1.3 above the enemy's feet.
    const float rise = 1.3f - player.y;
    GameObject& e =
        spawn(*this, "EnemyRobot", player + Vector3(0, -player.y, std::sqrt(c.distance * c.distance - rise * rise)), 0,
              false, true);
    Transform& gun = e.transform().find("Gun")->gameObject().transform();
    const Quaternion before = gun.rotation();
    f.step();
    ASSERT_NEAR(glm::distance(gun.position(), player), c.distance, 1e-3f);
    f.stepSeconds(0.3f);
    EXPECT_EQ(shotTimes("TestEnemyRobot").size(), c.fires ? 1u : 0u);
    EXPECT_EQ(math::angle(gun.rotation(), before) > 90, c.fires);
  }
}

// The two turning modes of an enemy gun, seen from above the player: the limited turret keeps only
// its yaw, so its muzzle ray runs level over the player and it never fires; the gun that turns as a
// whole aims along the line to the player's aim point, pitch included, and fires.
TEST_F(EnemyGun, ALimitedTurretKeepsOnlyItsYawWhileAWholeGunAimsWithItsPitch) {
  for (bool limited : {true, false}) {
    SCOPED_TRACE(limited ? "LookAtLimit" : "LookAt");
    freshRun();
    loadGameplay();
    objectiveClosed(*this);
    f.stepSeconds(0.5f);
    GameObject& robot = object("Player/RoboPlayer");
    GameObject& e = spawn(*this, "EnemyRobot", robot.transform().position() + Vector3(0, 5, 15), 0, false, false);
    auto& gun = *e.getComponentInChildren<gunHandlerScriptEnemys>();
    gun.LookAtLimit = limited;
    gun.LookAt = true;
    gun.setEnabled(true);
    f.stepSeconds(0.3f);
    const Vector3 aim = robot.transform().getChild(0).position();
    Transform& muzzle = *e.transform().find("Gun")->find("Barrel")->find("Muzzle");
    const Vector3 along = muzzle.forward();
    const Vector3 toAim = glm::normalize(aim - muzzle.position());
    if (limited) {
      Transform& turret = e.transform().find("Gun")->getChild(0);
      EXPECT_NEAR(turret.localEulerAngles().x, 0, 0.01f);
      EXPECT_NEAR(turret.localEulerAngles().z, 0, 0.01f);
      EXPECT_NEAR(along.y, 0, 1e-4f) << "a level muzzle ray";
      EXPECT_GT(glm::dot(glm::normalize(Vector3(along.x, 0, along.z)), glm::normalize(Vector3(toAim.x, 0, toAim.z))),
                0.999f)
          << "turned toward the player";
      EXPECT_TRUE(shotTimes("TestEnemyRobot").empty());
    } else {
      EXPECT_GT(glm::dot(along, toAim), 0.9999f) << "pitched down onto the aim point";
      EXPECT_EQ(shotTimes("TestEnemyRobot").size(), 1u);
    }
  }
}

// Whatever form is in play, an enemy that sees it shoots it: the robot and the tank on the ground,
// the bird in the air above, each against a walking and a driving enemy 15 units off. The form's
// health falls with every hit and its death brings up the revive offer.
TEST_F(EnemyGun, EveryFormStandingInAnEnemysSightLosesHealthAndDies) {
  struct Case {
    const char* form;
    const char* change;  // the form switcher's start operation; null: the robot
    float lift;          // how far above the floor the form is held
  } forms[] = {{"Player/RoboPlayer", nullptr, 0}, {"Player/TankPlayer", "Tank", 0}, {"Player/BirdPlayer", "Bird", 6}};
  for (const Case& c : forms)
    for (const char* enemy : {"EnemyRobot", "EnemyVehicle"}) {
      SCOPED_TRACE(std::string(c.form) + " against " + enemy);
      freshRun();
      loadGameplay();
      f.step();
      click("Canvas/ObjectiveDialog/OkButton");
      f.stepSeconds(1.1f);
      // The mission's own enemies stay out of it, where they stand.
      for (gunHandlerScriptEnemys* gun : f.scene().findAll<gunHandlerScriptEnemys>()) gun->setEnabled(false);
      for (policeChaseTargetScript* chase : f.scene().findAll<policeChaseTargetScript>()) {
        chase->setEnabled(false);
        chase->getComponent<NavMeshAgent>()->setEnabled(false);
      }
      if (c.change) {
        call("Player", "ControlSwitchScript", c.change);
        f.stepSeconds(2);
      }
      GameObject& form = object(c.form);
      ASSERT_TRUE(form.activeSelf());
      if (auto flight = form.getComponent<MoveCarScript>()) flight->setEnabled(false);  // hovers in place
      const Vector3 at = form.transform().position() + Vector3(0, c.lift, 0);
      form.transform().setPosition(at);
      TargetScriptPlayer& health = *form.getComponent<TargetScriptPlayer>();
      spawn(*this, enemy, Vector3(at.x, 0, at.z + 15), 0, false, true);
      f.stepSeconds(1.5f);
      EXPECT_LT(health.health, 100) << "hit";
      // One gun at a shot a second; the tank's armour lasts longest.
      for (int i = 0; i < 2400 && !active("Canvas/RevivePanel"); ++i) f.step();
      EXPECT_LE(health.health, 0);
      EXPECT_TRUE(active("Canvas/RevivePanel")) << "dead";
      if (c.lift > 0) {
        // The death hands the weightless bird to gravity: it falls out of the sky.
        EXPECT_TRUE(form.getComponent<Rigidbody>()->useGravity);
        const float y = form.transform().position().y;
        f.stepSeconds(0.5f);
        EXPECT_LT(form.transform().position().y, y - 0.5f);
      }
      EXPECT_EQ(log.errors(), 0) << log.dump();
    }
}

TEST_F(EnemyGun, ShotsComeOneSecondApartOnceTheObjectiveIsConfirmedAndStopAtTheOutcome) {
  loadGameplay();
  f.stepSeconds(0.5f);
  spawn(*this, "EnemyRobot", {0, 0, 20}, 180, false, true);
  // Not while the objective dialog is up, its closing second included: the player cannot act yet.
  click("Canvas/ObjectiveDialog/OkButton");
  f.stepSeconds(0.95f);
  EXPECT_TRUE(shotTimes("TestEnemyRobot").empty());
  f.stepSeconds(0.1f);
  ASSERT_FALSE(active("Canvas/ObjectiveDialog"));
  // The mission's own enemies, woken by the OK, stay out of it.
  for (gunHandlerScriptEnemys* gun : f.scene().findAll<gunHandlerScriptEnemys>())
    if (gun->gameObject().transform().parent()->gameObject().name() != "TestEnemyRobot") gun->setEnabled(false);
  f.stepSeconds(3.2f, 0.05f);
  const auto times = shotTimes("TestEnemyRobot");
  ASSERT_EQ(times.size(), 4u);
  EXPECT_EQ(ParticleLog::count("TestEnemyRobot/Gun/Barrel/Muzzle"), 4) << "a muzzle flash on every shot";
  for (std::size_t i = 1; i < times.size(); ++i) EXPECT_NEAR(times[i] - times[i - 1], 1.0, 0.051);

  GameplayScriptNew::isGameComplete = true;
  f.stepSeconds(3);
  EXPECT_EQ(shotTimes("TestEnemyRobot").size(), 4u);
}

TEST_F(EnemyGun, AMuzzleRayBlockedByAWallKeepsTheGunTurningButSilent) {
  loadGameplay();
  objectiveClosed(*this);
  f.stepSeconds(0.5f);
  GameObject& wall = f.scene().createObject("Wall");
  wall.transform().setPosition({0, 1.5f, 10});
  wall.addComponent<BoxCollider>().size = Vector3(6, 3, 0.3f);
  GameObject& e = spawn(*this, "EnemyRobot", {0, 0, 20}, 0, false, true);
  Transform& gun = *e.transform().find("Gun");
  f.stepSeconds(1);
  EXPECT_TRUE(shotTimes("TestEnemyRobot").empty());
  EXPECT_NEAR(gun.localEulerAngles().y, 180, 1) << "turned to the player behind the wall";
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
