#include <gtest/gtest.h>

#include <cmath>

#include "combat/CombatFixture.h"
#include "combat/gunHandlerScript.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Rigidbody.h"
#include "platform/present/AudioLog.h"
#include "platform/present/Input.h"
#include "platform/present/ParticleLog.h"
#include "platform/readymade/OrbitCamera.h"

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
    ParticleLog::clear();
    const int bulletsBefore = countNamed("BulletRobot");
    for (int i = 0; i < c.presses; ++i) {
      gun.FireButtonClickDown();
      f.step(1, c.spacing);
    }
    EXPECT_EQ(shots(), c.fired);
    for (const char* muzzle : {"Player/RoboPlayer/Gun/Barrel0/Muzzle", "Player/RoboPlayer/Gun/Barrel1/Muzzle"})
      EXPECT_EQ(ParticleLog::count(muzzle), c.fired) << "a flash at " << muzzle << " on every shot";
    if (c.spacing * c.presses < 1.9f) {
      EXPECT_GE(countNamed("BulletRobot") - bulletsBefore, 2) << "two barrels, two bullets a shot";
    }
  }
}

// The camera turned a quarter round to the right while the robot still faced ahead: the robot turns
// to the camera's aim before its shot, so even the first bullets fly where the camera looks.
TEST_F(PlayerGun, TheRobotsFirstShotAfterACameraTurnGoesWhereTheCameraAims) {
  loadGameplay();
  f.step();
  GameObject& robot = object("Player/RoboPlayer");
  GameObject& camera = object("Main Camera");
  camera.getComponent<OrbitCamera>()->setEnabled(false);
  const float yaw = robot.transform().eulerAngles().y + 90;
  camera.transform().setRotation(math::euler(10, yaw, 0));
  f.step();
  object("Player/RoboPlayer/Gun").getComponent<gunHandlerScript>()->FireButtonClickDown();
  const Vector3 aim = math::euler(0, yaw, 0) * Vector3(0, 0, 1);
  int bullets = 0;
  for (GameObject* root : f.scene().rootObjects()) {
    if (root->name() != "BulletRobot") continue;
    ++bullets;
    const Vector3 along = root->transform().forward();
    EXPECT_GT(glm::dot(glm::normalize(Vector3(along.x, 0, along.z)), aim), 0.99f) << "flies where the camera looks";
  }
  EXPECT_EQ(bullets, 2);
  EXPECT_GT(glm::dot(robot.transform().forward(), aim), 0.999f) << "and the robot faces that way";
}

// A finger held on the fire button keeps the robot firing at its gun's rate, from the frame it
// goes down until it lifts (15 shots a second, one every 4 frames at 60 frames a second); a tap
// fires once, on the press.
TEST_F(PlayerGun, HoldingTheFireButtonKeepsFiringAtTheGunsRateUntilTheFingerLifts) {
  loadGameplay();
  f.step();
  click("Canvas/ObjectiveDialog/OkButton");
  f.stepSeconds(1.1f);
  ASSERT_TRUE(gameButtonsShown());
  const glm::vec2 at = UI::screenRect(object("Canvas/HUD/Controls/RobotPanel/FireButton"))->centre();
  auto finger = [&](TouchPhase phase) {
    Touch t;
    t.fingerId = 2;
    t.phase = phase;
    t.position = at;
    Input::queueTouch(t);
  };
  AudioLog::clear();
  finger(TouchPhase::Began);
  f.step();
  EXPECT_EQ(shots(), 1) << "the press fires at once";
  f.step(59);
  EXPECT_NEAR(shots(), 15, 1) << "a second held (the game clock's rounding may put a shot a frame later)";
  finger(TouchPhase::Ended);
  f.step(30);
  EXPECT_LE(shots(), 17) << "the lift may click once more within the rate, then nothing";
  const int afterLift = shots();
  f.step(30);
  EXPECT_EQ(shots(), afterLift);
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

  // Exactly 40 units (a 24-32-40 triangle level with the gun, so the distance is 40 to the last bit)
  // is not strictly inside: the barrels stay on the look-at point. One unit nearer they are pulled.
  for (float scale : {1.0f, 39.0f / 40.0f}) {
    SCOPED_TRACE("level at " + std::to_string(40 * scale));
    freshRun();
    loadGameplay();
    f.step();
    object("Player/RoboPlayer").getComponent<Rigidbody>()->setKinematic(true);  // stands to the last bit
    f.step();
    GameObject& gunObject = object("Player/RoboPlayer/Gun");
    const Vector3 gunAt = gunObject.transform().position();
    const Vector3 at = gunAt + Vector3(24, 0, 32) * scale;
    GameObject& enemy = stillEnemy(at, 100, 10);
    enemy.getComponent<NavMeshAgent>()->setEnabled(false);  // held at the gun's height, off the mesh
    f.step(2);
    enemy.transform().setPosition(at);
    f.step();
    if (scale == 1.0f) ASSERT_EQ(glm::distance(gunAt, enemy.transform().position()), 40.0f);
    Transform& b0 = gunObject.transform().getChild(0);
    const Vector3 toLookAt = glm::normalize(object("Player/RoboPlayer/LookAt").transform().position() - b0.position());
    EXPECT_EQ(glm::dot(b0.forward(), toLookAt) > 0.9999f, scale == 1.0f);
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

// The gun needs only the last enemies of the list that decide its pose, so it casts their rays
// alone, and tells most of them in sight without a ray through the crowd. A barrel that carries a
// collider (here one no ray sees) could change what later rays hit, so that gun walks every enemy
// in order with full rays: the two must end every frame in the same pose, to the bit, whatever
// stands in the way (a wall of the world, a body that is no enemy, one that arrives once the gun
// has aimed, a wall moved by hand, another enemy).
TEST_F(PlayerGun, ThePoseFromTheLastDecidingEnemiesIsThePoseOfTheWholeWalk) {
  struct Case {
    bool lookAt;
    int guns;
    bool aimOnEnemy;  // an enemy straight ahead, first in the list: the aim ray finds it
    // The enemies in range after it, in list order: V in sight, B behind the wall, H behind the
    // first enemy in sight (its ray ends on that enemy).
    const char* order;
  } cases[] = {
      {true, 2, true, "VB"},   {true, 2, true, "BV"},   {true, 2, false, "BV"},  {true, 2, false, "VV"},
      {true, 1, true, "BVB"},  {false, 2, true, "VB"},  {false, 2, false, "BV"}, {false, 1, true, "BV"},
      {false, 2, false, "B"},  {false, 2, true, "VVB"}, {true, 2, true, ""},     {false, 2, false, "BB"},
      {true, 2, true, "VHB"},  {false, 2, false, "BVH"},
  };
  // BodyLater: the body arrives after the gun has aimed with the scene's bodies as they were.
  enum class Wall { World, Body, MovedByHand, BodyLater };
  const Vector3 inSight[] = {{-15, 0, 15}, {-25, 0, 5}, {-20, 0, 28}};
  const Vector3 behindWall[] = {{15, 0, 15}, {13, 0, 17}};
  const Vector3 hidden(-30, 0, 30);
  struct Pose {
    Quaternion barrel0, barrel1;
    Vector3 cross, look;
  };
  for (Wall kind : {Wall::World, Wall::Body, Wall::MovedByHand, Wall::BodyLater})
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lookAt ? "look-at mode, " : "without look-at mode, ") + std::to_string(c.guns) +
                 " barrels, aim ray " + (c.aimOnEnemy ? "on an enemy, " : "free, ") + "enemies '" + c.order +
                 "', wall " +
                 (kind == Wall::World  ? "of the world"
                  : kind == Wall::Body ? "a body"
                  : kind == Wall::MovedByHand ? "moved by hand"
                                              : "a body that comes later"));
    Pose pose[2];
    for (int walkAll = 0; walkAll < 2; ++walkAll) {
      freshRun();
      loadGameplay();
      f.step();
      object("Player/RoboPlayer").getComponent<Rigidbody>()->setKinematic(true);
      GameObject& gunObject = object("Player/RoboPlayer/Gun");
      gunHandlerScript& gun = *gunObject.getComponent<gunHandlerScript>();
      gun.isLookAt = c.lookAt;
      gun.TotalGuns = c.guns;
      GameObject& carrier = walkAll ? gunObject.transform().getChild(0).gameObject() : gunObject;
      carrier.setLayer(2);
      auto& ghost = carrier.addComponent<SphereCollider>();
      ghost.radius = 0.01f;
      ghost.isTrigger = true;
      GameObject* wall = nullptr;
      auto buildWall = [&] {
        wall = &f.scene().createObject("Wall");
        wall->transform().setPosition({7, 1.5f, 7});
        wall->transform().setRotation(math::euler(0, 45, 0));
        wall->addComponent<BoxCollider>().size = Vector3(6, 3, 0.3f);
        if (kind == Wall::Body || kind == Wall::BodyLater) wall->addComponent<Rigidbody>().setKinematic(true);
      };
      if (kind != Wall::BodyLater) buildWall();
      if (c.aimOnEnemy) stillEnemy({0, 0, 20}, 100, 10);
      int seen = 0, blocked = 0;
      for (const char* k = c.order; *k; ++k)
        stillEnemy(*k == 'V' ? inSight[seen++] : *k == 'H' ? hidden : behindWall[blocked++], 100, 10);
      for (int frame = 0; frame < 3; ++frame) {
        if (kind == Wall::MovedByHand) wall->transform().setPosition({7 + 0.01f * static_cast<float>(frame), 1.5f, 7});
        if (kind == Wall::BodyLater && frame == 1) buildWall();
        f.step();
      }
      Transform& gt = gunObject.transform();
      pose[walkAll] = {gt.getChild(0).localRotation(), gt.getChild(1).localRotation(),
                       object("Player/RoboPlayer/Crosshair").transform().localPosition(),
                       object("Player/RoboPlayer/LookAt").transform().localPosition()};
    }
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(pose[0].barrel0[i], pose[1].barrel0[i]) << "barrel 0";
      EXPECT_EQ(pose[0].barrel1[i], pose[1].barrel1[i]) << "barrel 1";
    }
    EXPECT_EQ(pose[0].cross, pose[1].cross) << "crosshair";
    EXPECT_EQ(pose[0].look, pose[1].look) << "look-at point";
  }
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
