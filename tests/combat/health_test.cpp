/*
 * Loads the real gameplay scene, harms enemies and the player through flying bullets, direct
 * damage calls and UI clicks, and checks health, bars, debris, cameras, dialogs and log entries.
 * Both suite names are aliases of one fixture, so they differ only in how the tests are reported.
 * A test loads the scene and steps a frame before it looks up objects or acts. The checkpoint
 * counter and the game-complete flag are static, so a test that plays the scene more than once
 * calls freshRun before each further load. The last two tests instead write a damaged scene and
 * read the load error.
 */
#include <gtest/gtest.h>

#include "combat/CombatFixture.h"
#include "combat/PlayerHealthController.h"
#include "combat/TargetScriptPlayer.h"
#include "forms/ControlSwitchScript.h"
#include "platform/present/Animator.h"
#include "platform/present/ui/UISlider.h"
#include "platform/readymade/FollowCamera.h"
#include "platform/readymade/Minimap.h"
#include "platform/readymade/OrbitCamera.h"

namespace tri::test {
namespace {

using EnemyHealth = CombatTest;
using PlayerHealth = CombatTest;

// The enemy starts at 100 and the bar after one hit gives the damage of each bullet: 10 for the
// tank, 5 for the robot and 2.5 for the bird. Dividing 100 by these gives the killing shots 10, 20
// and 40.
TEST_F(EnemyHealth, TheFormThatFiredScalesTheDamage) {
  struct Case {
    const char* bullet;
    int killingShot;
    float barAfterFirst;
  } cases[] = {{"BulletTank", 10, 90}, {"BulletRobot", 20, 95}, {"BulletBird", 40, 97.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bullet);
    freshRun();
    loadGameplay();
    f.step();
    GameObject& enemy = stillEnemy({0, 0, 30}, 100, 10);
    // The handle turns false once the enemy is removed. The plain references to the enemy and its
    // script don't, so they may be used only while the handle is true.
    Handle<GameObject> alive(enemy);
    TargetScript& health = *enemy.getComponent<TargetScript>();
    f.step();
    TemplateRef bullet = bulletTemplate(f, c.bullet);
    int shots = 0;
    // The limit of 50 lies above the longest case of 40 shots, so an enemy that never dies ends
    // the loop and fails the checks below instead of hanging the test.
    while (alive && shots < 50) {
      ++shots;
      const Vector3 aim = enemy.transform().getChild(0).position();
      ASSERT_TRUE(flyOut(f, fireBullet(f.scene(), bullet, aim + Vector3(0, 0, 4), aim)));
      // The bar is read after the first shot only, when every case still leaves the enemy alive
      // and its script valid.
      if (shots == 1) {
        EXPECT_FLOAT_EQ(health.healthBar->value(), c.barAfterFirst);
      }
      f.step();  // the removal of a killed enemy happens at the end of its frame
    }
    EXPECT_FALSE(alive);
    EXPECT_EQ(shots, c.killingShot);
    EXPECT_EQ(countNamed("EnemyDebris"), 1);
    // The count is 1 in each case, not 1, 2, 3, because freshRun starts the run over.
    EXPECT_EQ(GameplayScriptNew::chkpoint, 1);
  }
}

// An enemy with 5 health takes 10 from either bullet, so each hit alone is deadly. The second
// still finds its target because a killed enemy stays in the scene until its frame ends. Each hit
// leaves debris, but the kill counts once.
TEST_F(EnemyHealth, TwoKillingBulletsInOneFrameLeaveTwoDebrisAndCountOnce) {
  loadGameplay();
  f.step();
  GameObject& enemy = stillEnemy({0, 0, 30}, 5, 10);
  Handle<GameObject> alive(enemy);
  f.step();
  TemplateRef bullet = bulletTemplate(f, "BulletTank");
  const Vector3 aim = enemy.transform().getChild(0).position();
  fireBullet(f.scene(), bullet, aim + Vector3(0, 0, 3), aim);
  // The second bullet flies parallel to the first, 0.2 to the side and over the same distance, so
  // both arrive in the same frame.
  fireBullet(f.scene(), bullet, aim + Vector3(0.2f, 0, 3), aim + Vector3(0.2f, 0, 0));
  for (int i = 0; i < 10 && alive; ++i) f.step();
  EXPECT_FALSE(alive);
  EXPECT_EQ(countNamed("EnemyDebris"), 2);
  EXPECT_EQ(GameplayScriptNew::chkpoint, 1);
  EXPECT_EQ(log.count("chkpoint1"), 1);
  // The extra tenth of a second puts the check just past the debris lifetime.
  f.stepSeconds(5.1f);
  EXPECT_EQ(countNamed("EnemyDebris"), 0) << "debris goes 5 seconds later";
}

// Death is decided inside the hit, not by watching the value every frame: an enemy that starts at
// zero lives on for a whole second, then dies from a hit of only 0.5.
TEST_F(EnemyHealth, DeathSwitchesTheMinimapMarkerOffAndAStartAtZeroWaitsForAHit) {
  loadGameplay();
  f.step();
  GameObject& enemy = stillEnemy({0, 0, 30}, 0, 10);
  Handle<GameObject> alive(enemy);
  MinimapMarker& marker = *enemy.getComponent<MinimapMarker>();
  f.stepSeconds(1);
  EXPECT_TRUE(alive) << "no hit, no death";
  // The bullet's call, made here so the marker can be read before the removal at the end of the frame.
  enemy.getComponent<TargetScript>()->Damage(0.5f);
  // The marker goes off within the damage call itself, while the enemy has only been marked for
  // removal. The next step carries the removal out.
  EXPECT_FALSE(marker.isActive);
  EXPECT_TRUE(enemy.destroyRequested());
  f.step();
  EXPECT_FALSE(alive);
}

// Enemies disappear in both halves, but only switching their group off may count as progress.
// Replacing the scene must not complete the mission.
TEST_F(EnemyHealth, DeactivatingTheGroupCountsEveryEnemyAndAnUnloadCountsNone) {
  loadGameplay();
  f.step();
  gameplay().EnemyActive();
  f.step();
  object("Enemies/Mission1").setActive(false);
  // No frame is stepped between the switch and this check, so all three enemies have to be counted
  // during setActive.
  EXPECT_EQ(GameplayScriptNew::chkpoint, 3);
  EXPECT_TRUE(log.has("complete"));

  // The second half needs a clean counter and log, or the entries of the first half would be found
  // by its checks.
  freshRun();
  loadGameplay();
  f.step();
  gameplay().EnemyActive();
  f.step();
  f.engine().scenes().loadNow("Gameplay", nullptr);
  EXPECT_FALSE(log.has("chkpoint1")) << log.dump();
  EXPECT_FALSE(log.has("complete"));
  EXPECT_EQ(log.errors(), 0) << log.dump();
}

// The enemy bullets' own path: each hit takes `damage` from the form and, silently, from the
// health controller; the hit that leaves the form at zero or below runs the death.
TEST_F(PlayerHealth, EnemyBulletsWearTheFormDownAndTheSeventhRunsTheDeathSequence) {
  loadGameplay();
  f.step();
  GameObject& robot = object("Player/RoboPlayer");
  TargetScriptPlayer& form = *robot.getComponent<TargetScriptPlayer>();
  PlayerHealthController& controller = *robot.getComponent<PlayerHealthController>();
  int deaths = 0;
  // This listener is there to stay silent: it shows that bullets reach the death sequence through
  // the form and not through the controller's event.
  controller.death.add([&deaths](GameObject&) { ++deaths; });
  TemplateRef bullet = bulletTemplate(f, "BulletEnemy");
  for (int hit = 1; hit <= 7; ++hit) {
    SCOPED_TRACE("hit " + std::to_string(hit));
    // The target point is read again for each shot, so the aim holds even if the robot has moved.
    const Vector3 chest = robot.transform().getChild(0).position();
    ASSERT_TRUE(flyOut(f, fireBullet(f.scene(), bullet, chest + Vector3(0, 0, 6), chest)));
    // Six hits leave 100 - 90 = 10 and the seventh leaves -5, which is why the revive panel is
    // expected at hit 7 and not before. The controller has to show the same number after each hit.
    EXPECT_FLOAT_EQ(form.health, 100 - 15.0f * hit);
    EXPECT_FLOAT_EQ(controller.currentHealth, 100 - 15.0f * hit);
    EXPECT_EQ(active("Canvas/RevivePanel"), hit == 7);
  }
  EXPECT_EQ(deaths, 0) << "the plain value change raises no death of the controller's own";
  // Health stands at -5 here, but the slider reads 0.
  EXPECT_FLOAT_EQ(object("Canvas/HUD/PlayerHealth").getComponent<Slider>()->value(), 0);
  EXPECT_TRUE(GameplayScriptNew::isGameComplete);
  EXPECT_TRUE(active("Player/RoboPlayer/Wreck"));
  GameObject& camera = object("Main Camera");
  EXPECT_FALSE(camera.getComponent<OrbitCamera>()->enabled());
  EXPECT_FALSE(camera.getComponent<FollowCamera>()->enabled());
  EXPECT_TRUE(camera.getComponent<Animator>()->getBool("On"));
  EXPECT_FALSE(gameButtonsShown());

  // The death offers the revive and starts no fail: the panel's choice decides the outcome.
  EXPECT_TRUE(active("Canvas/RevivePanel"));
  EXPECT_FALSE(log.has("fail"));
  // The wait is longer than the 3.1 seconds in which the dialog comes up after a refusal, so a
  // fail started by the death itself would show by now.
  f.stepSeconds(3.5f);
  EXPECT_FALSE(active("Canvas/GameFailDialog"));
  click("Canvas/RevivePanel/Box/NoThanksButton");
  f.stepSeconds(3.1f);
  EXPECT_TRUE(active("Canvas/GameFailDialog"));

  // A recovery that leaves the controller at or below zero is its own death, once.
  controller.recoveryRate = 1;
  // Health was -5, so -4 and then -3 are both rises that still end below zero. Together they raise
  // the death event one time.
  controller.setCurrentHealth(-4);
  controller.setCurrentHealth(-3);
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(log.errors(), 0) << log.dump();
}

// Damage applied to the controller takes the other route: the controller reduces its own value,
// passes it on to the active form and runs the death itself, whereas a bullet starts at the form.
TEST_F(PlayerHealth, PlatformDamageCostsFifteenWhateverItsValueAndTheSeventhHitDiesOnce) {
  loadGameplay();
  f.step();
  GameObject& robot = object("Player/RoboPlayer");
  TargetScriptPlayer& form = *robot.getComponent<TargetScriptPlayer>();
  PlayerHealthController& controller = *robot.getComponent<PlayerHealthController>();
  int received = 0;
  controller.damageReceived.add([&received](const DamageRecord&) { ++received; });
  // Each hit takes 15 until the seventh goes from 10 to -5. The eighth finds the value already
  // below zero and leaves it there.
  const float expected[] = {85, 70, 55, 40, 25, 10, -5, -5};
  for (int hit = 0; hit < 8; ++hit) {
    SCOPED_TRACE("hit " + std::to_string(hit + 1));
    // Hits alternate between 500 and 1. If the argument counted, the first would already kill.
    controller.applyDamage(hit % 2 ? 1.0f : 500.0f);
    EXPECT_FLOAT_EQ(controller.currentHealth, expected[hit]);
    EXPECT_FLOAT_EQ(form.health, expected[hit]) << "the active form follows without its own death check";
  }
  EXPECT_EQ(received, 8) << "a hit at zero or below takes nothing and only raises the event";
  EXPECT_TRUE(active("Canvas/RevivePanel")) << "the death offers the revive";
  EXPECT_EQ(log.count("fail"), 0);
  EXPECT_TRUE(active("Player/RoboPlayer/Wreck"));
  EXPECT_FLOAT_EQ(object("Canvas/HUD/PlayerHealth").getComponent<Slider>()->value(), 100) << "the bar is not updated";
}

// While the revive is on offer its panel decides, so hits on the wreck start nothing; once it has
// been declined (the mission's one offer used), every further hit dies again and fails once more.
TEST_F(PlayerHealth, AFormHitAfterItsDeathWaitsForTheReviveChoiceThenDiesAgainOnEachHit) {
  loadGameplay();
  f.step();
  TargetScriptPlayer& form = *object("Player/RoboPlayer").getComponent<TargetScriptPlayer>();
  // With 10 left, a single hit of 15 is deadly, so the first call below is the death and the
  // second is the hit on the wreck.
  form.health = 10;
  form.Damage();
  form.Damage();
  EXPECT_TRUE(active("Canvas/RevivePanel"));
  EXPECT_EQ(log.count("fail"), 0);
  click("Canvas/RevivePanel/Box/NoThanksButton");
  // Declining logs the fail at once. Only the dialog comes later.
  EXPECT_EQ(log.count("fail"), 1);
  form.Damage();
  EXPECT_FALSE(active("Canvas/RevivePanel")) << "one offer per mission";
  EXPECT_EQ(log.count("fail"), 2);
}

// The tank shot down and revived: the robot is back in play at the checkpoint, every form whole at
// full health, the cameras following again and the enemies free to fire; the second death of the
// mission has no offer left and fails it, with no revive countdown left under the fail dialog.
TEST_F(PlayerHealth, AReviveBringsTheRobotBackWholeAndTheMissionsSecondDeathFailsIt) {
  loadGameplay();
  f.step();
  click("Canvas/ObjectiveDialog/OkButton");
  f.stepSeconds(1.1f);
  // Only the test's bullets hit the player.
  for (gunHandlerScriptEnemys* gun : f.scene().findAll<gunHandlerScriptEnemys>()) gun->setEnabled(false);
  call("Player", "ControlSwitchScript", "Tank");
  // The change of form gets two seconds to finish, and the assertion below stops the test if the
  // tank isn't in play by then.
  f.stepSeconds(2);
  GameObject& tank = object("Player/TankPlayer");
  ASSERT_TRUE(tank.activeSelf());
  TemplateRef bullet = bulletTemplate(f, "BulletEnemy");
  // The tank's armour takes many hits; shoot until it is down.
  for (int hit = 0; hit < 40 && !active("Canvas/RevivePanel"); ++hit) {
    const Vector3 hatch = tank.transform().getChild(0).position();
    ASSERT_TRUE(flyOut(f, fireBullet(f.scene(), bullet, hatch + Vector3(0, 0, 6), hatch)));
  }
  ASSERT_TRUE(active("Canvas/RevivePanel")) << log.dump();
  EXPECT_TRUE(active("Player/TankPlayer/Fire"));
  EXPECT_FALSE(log.has("fail"));

  click("Canvas/RevivePanel/Box/ReviveButton");
  GameObject& robot = object("Player/RoboPlayer");
  // From here to the wait below no frame is stepped, so the whole revive has to be complete when
  // the click returns.
  EXPECT_TRUE(robot.activeSelf());
  EXPECT_FALSE(tank.activeSelf());
  EXPECT_FALSE(active("Player/TankPlayer/Wreck"));
  EXPECT_FALSE(active("Player/TankPlayer/Fire"));
  EXPECT_TRUE(active("Player/TankPlayer/Turret"));
  EXPECT_EQ(object("Player").getComponent<ControlSwitchScript>()->PlayerActive.get(), &robot);
  // The robot is placed one unit above the stored checkpoint position.
  EXPECT_EQ(robot.transform().position(), GameCompletFailScript::chkPointP + Vector3(0, 1, 0));
  for (const char* form : {"Player/RoboPlayer", "Player/TankPlayer"})
    EXPECT_FLOAT_EQ(object(form).getComponent<TargetScriptPlayer>()->health, 100) << form;
  EXPECT_FLOAT_EQ(robot.getComponent<PlayerHealthController>()->currentHealth, 100);
  EXPECT_FLOAT_EQ(object("Canvas/HUD/PlayerHealth").getComponent<Slider>()->value(), 100);
  GameObject& camera = object("Main Camera");
  EXPECT_TRUE(camera.getComponent<OrbitCamera>()->enabled());
  // With the robot in play the orbit camera does the following and the follow camera stays off.
  EXPECT_FALSE(camera.getComponent<FollowCamera>()->enabled());
  EXPECT_FALSE(camera.getComponent<Animator>()->getBool("On"));
  EXPECT_FALSE(GameplayScriptNew::isGameComplete) << "the enemies fire again";
  EXPECT_TRUE(gameButtonsShown());
  EXPECT_TRUE(active("Canvas/HUD/Controls/RobotPanel"));
  f.stepSeconds(4);
  EXPECT_FALSE(log.has("fail")) << "no fail was left scheduled by the death";
  EXPECT_FALSE(active("Canvas/GameFailDialog"));

  // Seven hits kill only just, since six would leave 10. This also shows that the revived robot
  // takes the usual 15 per hit.
  for (int hit = 0; hit < 7; ++hit) {
    const Vector3 chest = robot.transform().getChild(0).position();
    ASSERT_TRUE(flyOut(f, fireBullet(f.scene(), bullet, chest + Vector3(0, 0, 6), chest)));
  }
  EXPECT_FALSE(active("Canvas/RevivePanel"));
  EXPECT_EQ(log.count("fail"), 1);
  f.stepSeconds(3.1f);
  EXPECT_TRUE(active("Canvas/GameFailDialog"));
  EXPECT_FALSE(active("Canvas/RevivePanel"));
  EXPECT_EQ(log.errors(), 0) << log.dump();
}

// The death reaches the form's children by index, so a form with too few is rejected when the
// scene loads and not when the player dies.
TEST_F(PlayerHealth, AFormShortOfTheChildrenTheDeathShowsIsRefusedAtLoad) {
  struct Case {
    const char* form;
    // Number of leading children left in place. Keeping 1 leaves index 0 and loses the wreck at 1;
    // keeping 7 leaves indexes 0 to 6 and loses 7.
    int keep;
    const char* says;
  } cases[] = {{"Player/RoboPlayer", 1, "child index 1 (the wreck)"},
               {"Player/TankPlayer", 7, "indexes 6 and 7 (its vehicle controller)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    auto scene = gameplayJson();
    nlohmann::json* at = &scene["objects"];
    nlohmann::json* obj = nullptr;
    std::string path = c.form;
    std::size_t start = 0;
    // Walks the path one name at a time. For "Player/RoboPlayer" the first pass finds Player and
    // moves on to its children, and the second finds RoboPlayer and stops for want of a slash.
    // Each name must exist, because a miss would leave the pointer null or on the parent.
    while (true) {
      std::size_t slash = path.find('/', start);
      std::string seg = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      for (auto& o : *at)
        if (o["name"] == seg) obj = &o;
      if (slash == std::string::npos) break;
      at = &(*obj)["children"];
      start = slash + 1;
    }
    auto& children = (*obj)["children"];
    children.erase(children.begin() + c.keep, children.end());
    f.writeScene("Gameplay", scene.dump());
    const std::string error = f.loadError("Gameplay");
    EXPECT_NE(error.find(std::string("object '") + c.form + "'"), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST_F(PlayerHealth, AMainCameraWithoutItsDeathAnimationIsRefusedAtLoad) {
  auto scene = gameplayJson();
  for (auto& o : scene["objects"])
    if (o["name"] == "Main Camera") {
      auto& comps = o["components"];
      for (auto it = comps.begin(); it != comps.end(); ++it)
        if ((*it)["type"] == "Animator") {
          // Erasing invalidates the iterator, so the loop has to end here.
          comps.erase(it);
          break;
        }
    }
  f.writeScene("Gameplay", scene.dump());
  const std::string error = f.loadError("Gameplay");
  // The error names the player's form and not the camera, because the form is the component that
  // needs the animation.
  EXPECT_NE(error.find("object 'Player/RoboPlayer': component 'TargetScriptPlayer': the player's death sets \"On\""),
            std::string::npos)
      << error;
  EXPECT_NE(error.find("has no Animator"), std::string::npos) << error;
}

}  // namespace
}  // namespace tri::test
