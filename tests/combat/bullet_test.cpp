#include <gtest/gtest.h>

#include "combat/CombatFixture.h"
#include "combat/ExplodingProjectile.h"
#include "combat/TargetScriptPlayer.h"
#include "platform/physics/Collider.h"
#include "platform/present/ui/UISlider.h"

namespace tri::test {
namespace {

using Bullet = CombatTest;

// A plate 5 cm thick standing across the bullets' path at z = 20, tagged as a case asks; tagged
// "Enemy" it carries an enemy health of 100 that loses 10 per full-strength hit.
GameObject& plate(Scene& s, const std::string& tag, const TemplateRef& debris) {
  GameObject& p = s.createObject("Plate");
  p.setTag(tag);
  p.transform().setPosition({0, 1.5f, 20});
  p.addComponent<BoxCollider>().size = Vector3(3, 3, 0.05f);
  s.createObject("AimPoint", &p.transform());
  if (tag == "Enemy") {
    Slider& bar = p.addComponent<Slider>();
    bar.setMaxValue(100);
    TargetScript& t = p.addComponent<TargetScript>();
    t.damage = 10;
    t.healthBar = &bar;
    t.pieces = debris;
  }
  return p;
}

TEST_F(Bullet, TheSweepFindsWhatTheBulletCrossedWithinOneStepAndHandsItOnByTag) {
  struct Case {
    const char* tag;
    const char* bullet;
    float enemyHealthAfter;  // -1: no enemy health on the plate
  } cases[] = {
      {"Enemy", "BulletTank", 90},     {"Enemy", "BulletRobot", 95}, {"Enemy", "BulletBird", 97.5f},
      {"Enemy", "BulletEnemy", 90},   // an enemy's bullet hitting an enemy counts in full
      {"Traffic", "BulletTank", -1},  // no traffic stop on it: a plain obstacle
      {"Untagged", "BulletRobot", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " hit by " + c.bullet);
    freshRun();
    loadGameplay();
    f.step();
    GameObject& target = plate(f.scene(), c.tag, bulletTemplate(f, "EnemyDebris"));
    f.step();
    // 1 unit before the plate: the first physics step carries the bullet (112 units a second)
    // more than a unit past it.
    GameObject& b = fireBullet(f.scene(), bulletTemplate(f, c.bullet), {0, 1.5f, 19}, {0, 1.5f, 30});
    // Player bullets cover 2.24 units a step and are through the plate in one; enemy bullets are slower.
    EXPECT_TRUE(flyOut(f, b, std::string(c.bullet) == "BulletEnemy" ? 10 : 2));
    if (c.enemyHealthAfter >= 0) {
      EXPECT_FLOAT_EQ(target.getComponent<TargetScript>()->health, c.enemyHealthAfter);
    }
    // The sweep's impact; the bullet, moved onto the hit point, may also touch the plate before its
    // removal at the end of the frame and place the contact's own.
    // Armour (enemies, the player, traffic) rings; anything else takes the ground's impact.
    EXPECT_GE(countNamed(std::string(c.tag) == "Untagged" ? "ImpactGround" : "Impact"), 1);
    EXPECT_EQ(log.errors(), 0) << log.dump();
  }
}

TEST_F(Bullet, APlayerBulletHittingThePlayerDoesNoHarmAndEndsWithAnImpact) {
  loadGameplay();
  f.step();
  GameObject& robot = object("Player/RoboPlayer");
  const Vector3 chest = robot.transform().getChild(0).position();
  EXPECT_TRUE(flyOut(f, fireBullet(f.scene(), bulletTemplate(f, "BulletTank"), chest + Vector3(0, 0, 5), chest), 10));
  EXPECT_FLOAT_EQ(robot.getComponent<TargetScriptPlayer>()->health, 100);
  EXPECT_GE(countNamed("Impact"), 1);
}

TEST_F(Bullet, ABulletThatHitsNothingIsGoneTwoSecondsAfterItAppeared) {
  loadGameplay();
  f.step();
  GameObject& b = fireBullet(f.scene(), bulletTemplate(f, "BulletRobot"), {0, 5, 0}, {0, 100, 0});
  Handle<GameObject> h(b);
  f.stepSeconds(1.95f);
  EXPECT_TRUE(h);
  f.stepSeconds(0.1f);
  EXPECT_FALSE(h);
  EXPECT_EQ(countNamed("Impact") + countNamed("ImpactGround"), 0);
}

TEST_F(Bullet, ATimedBulletStaysAfterAHitAndExplodesWhenItsTimerRunsOut) {
  f.writeTemplate("TimedBullet", R"({"name": "TimedBullet", "layer": 2, "components": [
      {"type": "Rigidbody", "mass": 0.5, "useGravity": false}, {"type": "SphereCollider", "radius": 0.1},
      {"type": "ExplodingProjectile", "impactPrefab": "template:Impact", "explosionPrefab": "template:EnemyDebris",
       "explodeOnTimer": true, "explosionTimer": 1}]})");
  loadGameplay();
  f.step();
  plate(f.scene(), "Untagged", {});
  f.step();
  GameObject& b = fireBullet(f.scene(), bulletTemplate(f, "TimedBullet"), {0, 1.5f, 15}, {0, 1.5f, 30});
  Handle<GameObject> h(b);
  f.stepSeconds(0.5f);
  ASSERT_TRUE(h);
  EXPECT_GE(countNamed("Impact"), 1);
  EXPECT_LT(b.transform().position().z, 20.1f) << "moved to the hit point";
  EXPECT_EQ(countNamed("EnemyDebris"), 0);
  f.stepSeconds(0.55f);
  EXPECT_FALSE(h);
  EXPECT_EQ(countNamed("EnemyDebris"), 1);
}

// A slow bullet whose centre passes 0.1 beside a box grazes it: a contact the sweep's ray never sees.
TEST_F(Bullet, AGrazingContactEndsTheFlightWithAnImpactUnlessTheOtherSideIsTaggedFX) {
  f.writeTemplate("SlowBullet", R"({"name": "SlowBullet", "layer": 2, "components": [
      {"type": "Rigidbody", "mass": 20, "useGravity": false}, {"type": "SphereCollider", "radius": 0.2},
      {"type": "ExplodingProjectile", "impactPrefab": "template:Impact"}]})");
  for (const char* tag : {"Untagged", "FX"}) {
    SCOPED_TRACE(tag);
    freshRun();
    loadGameplay();
    f.step();
    GameObject& box = f.scene().createObject("Box");
    box.setTag(tag);
    box.transform().setPosition({0, 3, 10});
    box.addComponent<BoxCollider>().size = Vector3(1, 1, 1);
    f.step();
    GameObject& b = fireBullet(f.scene(), bulletTemplate(f, "SlowBullet"), {0.6f, 3, 8}, {0.6f, 3, 20});
    Handle<GameObject> h(b);
    f.stepSeconds(1.2f);
    const bool fx = std::string(tag) == "FX";
    EXPECT_EQ(static_cast<bool>(h), fx) << "only a contact with an FX object lets the bullet fly on";
    EXPECT_EQ(countNamed("Impact"), fx ? 0 : 1);
  }
}

TEST_F(Bullet, ATemplateWithoutItsBodyOrImpactIsRefusedAtLoad) {
  f.writeTemplate("NoBody", R"({"name": "NoBody", "components": [
      {"type": "ExplodingProjectile", "impactPrefab": "template:Impact"}]})");
  f.writeTemplate("NoImpact", R"({"name": "NoImpact", "components": [{"type": "Rigidbody"},
      {"type": "ExplodingProjectile"}]})");
  for (const char* name : {"NoBody", "NoImpact"}) {
    f.writeScene("Gameplay", R"({"objects": [{"template": ")" + std::string(name) + R"("}]})");
    const std::string error = f.loadError("Gameplay");
    EXPECT_NE(error.find(std::string("object '") + name + "': component 'ExplodingProjectile'"), std::string::npos)
        << error;
  }
}

}  // namespace
}  // namespace tri::test
