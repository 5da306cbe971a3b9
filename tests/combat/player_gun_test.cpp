#include <gtest/gtest.h>

#include <cmath>

#include "combat/CombatFixture.h"
#include "combat/gunHandlerScript.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/present/AudioLog.h"

namespace tri::test {
namespace {

using PlayerGun = CombatTest;

void expectNear(const Vector3& a, const Vector3& b, float tol = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Shots of the robot's gun: each plays the fire sound once and copies one bullet per barrel.
int shots() {
  int n = 0;
  for (const auto& e : AudioLog::entries())
    if (e.clipName == "gun_robot" && e.objectPath == "Player/RoboPlayer/Gun") ++n;
  return n;
}

TEST_F(PlayerGun, TheFireRateAllowsAShotOncePerIntervalOfTheGameClock) {
  struct Case {
    float fireRate;
    float spacing;
    int presses, fired;
  } cases[] = {{15, 0.05f, 8, 4}, {15, 0.1f, 8, 8}, {1, 0.25f, 8, 2}, {2, 0.5f, 4, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE("rate " + std::to_string(c.fireRate) + ", presses " + std::to_string(c.spacing) + " s apart");
    freshRun();
    loadGameplay();
    f.step();
    gunHandlerScript& gun = *object("Player/RoboPlayer/Gun").getComponent<gunHandlerScript>();
    gun.fireRate = c.fireRate;
    const int bulletsBefore = countNamed("BulletRobot");
    for (int i = 0; i < c.presses; ++i) {
      gun.FireButtonClickDown();
      f.step(1, c.spacing);
    }
    EXPECT_EQ(shots(), c.fired);
    if (c.spacing * c.presses < 1.9f) {
      EXPECT_GE(countNamed("BulletRobot") - bulletsBefore, 2) << "two barrels, two bullets a shot";
    }
  }
}

TEST_F(PlayerGun, WhileTimeIsFrozenOnePressFiresAndTheRestWait) {
  loadGameplay();
  f.stepSeconds(0.5f);
  gunHandlerScript& gun = *object("Player/RoboPlayer/Gun").getComponent<gunHandlerScript>();
  Time::setTimeScale(0);
  for (int i = 0; i < 5; ++i) {
    gun.FireButtonClickDown();
    f.step();
  }
  EXPECT_EQ(shots(), 1);
}

TEST_F(PlayerGun, WithOneBarrelOnlyTheFirstMuzzleFires) {
  loadGameplay();
  f.step();
  gunHandlerScript& gun = *object("Player/RoboPlayer/Gun").getComponent<gunHandlerScript>();
  gun.TotalGuns = 1;
  gun.FireButtonClickDown();
  EXPECT_EQ(countNamed("BulletRobot"), 1);
}

// The form's panel holds the fire button; the bullet says which form fired it.
TEST_F(PlayerGun, EachFormsFireButtonFiresThatFormsGun) {
  struct Case {
    const char* change;  // form switcher operation, null: stay the robot
    const char* button;
    const char* bullet;
  } cases[] = {{nullptr, "Canvas/HUD/Controls/RobotPanel/FireButton", "BulletRobot"},
               {"Tank", "Canvas/HUD/Controls/TankPanel/FireButton", "BulletTank"},
               {"Bird", "Canvas/HUD/Controls/BirdPanel/FireButton", "BulletBird"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bullet);
    freshRun();
    loadGameplay();
    f.step();
    call("Canvas/ObjectiveDialog", "ObjectiveDialogScriptNew", "OkButtonClicked");  // no enemies sent in
    if (c.change) call("Player", "ControlSwitchScript", c.change);
    f.stepSeconds(2.5f);  // the dialog's closing and the transformation's clip
    click(c.button);
    EXPECT_GE(countNamed(c.bullet), 1);
    for (const char* other : {"BulletRobot", "BulletTank", "BulletBird"}) {
      if (std::string(other) != c.bullet) {
        EXPECT_EQ(countNamed(other), 0) << other;
      }
    }
  }
}

TEST_F(PlayerGun, WithNoEnemyNearEveryFrameEndsInTheRestPose) {
  for (bool lookAt : {true, false}) {
    SCOPED_TRACE(lookAt ? "look-at mode" : "without look-at mode");
    freshRun();
    loadGameplay();
    f.step();
    GameObject& gunObject = object("Player/RoboPlayer/Gun");
    gunHandlerScript& gun = *gunObject.getComponent<gunHandlerScript>();
    gun.isLookAt = lookAt;
    f.step(3);
    Transform& barrel0 = gunObject.transform().getChild(0);
    Transform& cross = object("Player/RoboPlayer/Crosshair").transform();
    Transform& look = object("Player/RoboPlayer/LookAt").transform();
    if (lookAt) {
      expectNear(cross.localPosition(), {0, 1.823f, 15});
      expectNear(look.localPosition(), {0, 1.223f, 30});
      for (int i = 0; i < 2; ++i) {
        Transform& b = gunObject.transform().getChild(i);
        expectNear(b.forward(), glm::normalize(look.position() - b.position()));
      }
    } else {
      expectNear(cross.localPosition(), {0, 0, 22});
      expectNear(look.localPosition(), {0, 1.623f, 30});
      EXPECT_LT(math::angle(barrel0.localRotation(), math::euler(0, 180, 0)), 0.01f);
    }
  }
}

// The yaw a barrel takes when pulled toward an enemy, in its gun's frame; the enemy is placed
// at `bearing` degrees from the robot's forward, `distance` units from the gun.
TEST_F(PlayerGun, AnEnemyInSightAndStrictlyInsideFortyUnitsPullsTheBarrelsWithinTheirLimits) {
  struct Case {
    bool lookAt;
    float bearing, distance;
    bool pulled;
    float yaw0, yaw1;  // -1: not checked
  } cases[] = {
      {true, 80, 30, true, 225, 215},    {true, -80, 30, true, 135, 145}, {true, 20, 30, true, 200, 200},
      {false, 80, 30, true, 250, -1},    {false, -80, 30, true, 110, -1}, {true, 20, 40, false, -1, -1},
      {true, 20, 39.9f, true, 200, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("bearing " + std::to_string(c.bearing) + " at " + std::to_string(c.distance) +
                 (c.lookAt ? " with look-at" : " without look-at"));
    freshRun();
    loadGameplay();
    f.step();
    GameObject& gunObject = object("Player/RoboPlayer/Gun");
    gunObject.getComponent<gunHandlerScript>()->isLookAt = c.lookAt;
    const Vector3 gunAt = gunObject.transform().position();
    const float rad = c.bearing * math::kDegToRad;
    const float flat = std::sqrt(c.distance * c.distance - gunAt.y * gunAt.y);
    GameObject& enemy = stillEnemy(gunAt + Vector3(std::sin(rad) * flat, -gunAt.y, std::cos(rad) * flat), 100, 10);
    f.step(2);
    enemy.transform().setPosition(gunAt + Vector3(std::sin(rad) * flat, -gunAt.y, std::cos(rad) * flat));
    f.step();
    ASSERT_NEAR(glm::distance(gunAt, enemy.transform().position()), c.distance, 1e-3f);
    Transform& b0 = gunObject.transform().getChild(0);
    Transform& b1 = gunObject.transform().getChild(1);
    const Vector3 e0 = b0.localEulerAngles();
    if (!c.pulled) {
      expectNear(b0.forward(),
                 glm::normalize(object("Player/RoboPlayer/LookAt").transform().position() - b0.position()));
      continue;
    }
    EXPECT_NEAR(e0.y, c.yaw0, 1.0f);  // the barrels sit 0.3 to either side of the gun's centre
    EXPECT_NEAR(e0.z, 0, 1e-3f);
    const Vector3 aim = enemy.transform().getChild(0).position() - b0.position();
    const float pitch = math::wrap360(std::atan2(-aim.y, std::hypot(aim.x, aim.z)) * math::kRadToDeg);
    EXPECT_NEAR(e0.x, c.lookAt ? pitch : 0.0f, 0.05f) << "look-at mode keeps the pitch, the other loses it";
    if (c.yaw1 >= 0) {
      EXPECT_NEAR(b1.localEulerAngles().y, c.yaw1, 1.0f);
    }
  }
}

TEST_F(PlayerGun, ABlockedLineOfSightRestoresTheRestPoseEvenAfterTheAimRayFoundAnEnemy) {
  loadGameplay();
  f.step();
  stillEnemy({0, 0, 20}, 100, 10);
  f.step(3);
  Transform& cross = object("Player/RoboPlayer/Crosshair").transform();
  EXPECT_NEAR(cross.position().z, 19.5f, 0.1f) << "the aim ray puts the crosshair on the enemy ahead";

  GameObject& wall = f.scene().createObject("Wall");
  wall.transform().setPosition({7, 1.5f, 7});
  wall.transform().setRotation(math::euler(0, 45, 0));
  wall.addComponent<BoxCollider>().size = Vector3(4, 3, 0.3f);
  stillEnemy({15, 0, 15}, 100, 10);
  f.step(3);
  expectNear(cross.localPosition(), {0, 1.823f, 15});

  // With the wall gone the later enemy in the list has the last word on the barrels.
  wall.setActive(false);
  f.step(2);
  EXPECT_NEAR(object("Player/RoboPlayer/Gun").transform().getChild(0).localEulerAngles().y, 225, 1.0f);
}

TEST_F(PlayerGun, AGunTheSceneCannotFireIsRefusedAtLoadNamingTheField) {
  struct Case {
    const char* field;
    nlohmann::json value;
    const char* says;
  } cases[] = {
      {"fireRate", 0, "field 'fireRate': must be greater than 0"},
      {"fireRate", -15, "field 'fireRate': must be greater than 0"},
      {"BulletPosition", nlohmann::json::array({"Player/RoboPlayer/Gun/Barrel0/Muzzle"}),
       "field 'BulletPosition': needs at least 2 entries, has 1"},
      {"Eye", nullptr, "field 'Eye': is not set"},
      {"muzzleFlash", nlohmann::json::array({nullptr}), "field 'muzzleFlash': entry 0 is not set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    auto scene = gameplayJson();
    nlohmann::json* robot = nullptr;
    for (auto& o : scene["objects"])
      if (o["name"] == "Player") robot = &o["children"][0];
    for (auto& child : (*robot)["children"])
      if (child["name"] == "Gun")
        for (auto& comp : child["components"])
          if (comp["type"] == "gunHandlerScript") comp[c.field] = c.value;
    f.writeScene("Gameplay", scene.dump());
    const std::string error = f.loadError("Gameplay");
    EXPECT_NE(error.find("object 'Player/RoboPlayer/Gun': component 'gunHandlerScript': " + std::string(c.says)),
              std::string::npos)
        << error;
  }
}

}  // namespace
}  // namespace tri::test
